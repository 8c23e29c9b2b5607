// Runs a fuzz target without libFuzzer (the CTest build uses g++, which has none): every input
// file named on the command line (directories are read file by file), then a fixed number of
// seeded mutations of them, so a run is the same on every machine and ends in a bounded time.
//
//   fuzz_x [-mutations=N] [-dict=FILE] [-timeout=SECONDS] PATH...
//
// A crash or sanitizer report leaves the input that caused it in "crash-<target>" in the working
// directory; an input that takes longer than the timeout is written to "timeout-<target>" and the
// run aborts. Either file replays with `fuzz_x crash-<target>`.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_target;
Bytes g_current; // the input being run, for the death callback

void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void onDeath() {
    const std::string name = "crash-" + g_target;
    writeFile(name, g_current);
    std::fprintf(stderr, "\n==fuzz== input written to %s (%zu bytes)\n", name.c_str(), g_current.size());
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// libFuzzer dictionary lines: name="token" or "token", with \\, \" and \xNN escapes.
std::vector<Bytes> readDictionary(const std::filesystem::path& path) {
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes token;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                ++i;
                if (line[i] == 'x' && i + 2 < close) {
                    token.push_back(uint8_t(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                    continue;
                }
            }
            token.push_back(uint8_t(line[i]));
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

struct Random {
    uint64_t state;
    uint64_t next() { // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n == 0 ? 0 : size_t(next() % n); }
};

// One to four edits of the kinds libFuzzer makes most often.
Bytes mutate(Bytes in, Random& rnd, const std::vector<Bytes>& dict, const std::vector<Bytes>& seeds) {
    static const uint8_t interesting[] = {0,   0x7f, 0x80, 0xff, '<', '>', '"', '\\', '{',  '}', '[', ']',
                                          ':', ',',  '*',  '_',  '`', '#', '-', '\n', '\t', ' ', '&', ';'};
    const size_t edits = 1 + rnd.below(4);
    for (size_t e = 0; e < edits; ++e) {
        const size_t pos = rnd.below(in.size() + 1);
        switch (rnd.below(8)) {
        case 0: // flip a bit
            if (!in.empty())
                in[rnd.below(in.size())] ^= uint8_t(1u << rnd.below(8));
            break;
        case 1: // an interesting byte
            in.insert(in.begin() + pos, interesting[rnd.below(sizeof interesting)]);
            break;
        case 2: { // erase a run
            const size_t n = std::min(in.size() - std::min(pos, in.size()), 1 + rnd.below(16));
            in.erase(in.begin() + pos, in.begin() + pos + n);
            break;
        }
        case 3: { // repeat a run
            if (in.empty())
                break;
            const size_t from = rnd.below(in.size());
            const size_t n = std::min(in.size() - from, 1 + rnd.below(64));
            const Bytes run(in.begin() + from, in.begin() + from + n);
            for (size_t k = 1 + rnd.below(8); k > 0; --k)
                in.insert(in.begin() + pos, run.begin(), run.end());
            break;
        }
        case 4: // cut short
            in.resize(pos);
            break;
        case 5: // splice in part of another seed
            if (!seeds.empty()) {
                const Bytes& other = seeds[rnd.below(seeds.size())];
                const size_t from = rnd.below(other.size());
                const size_t n = std::min(other.size() - from, 1 + rnd.below(256));
                in.insert(in.begin() + pos, other.begin() + from, other.begin() + from + n);
            }
            break;
        default: // a dictionary token
            if (!dict.empty()) {
                const Bytes& token = dict[rnd.below(dict.size())];
                in.insert(in.begin() + pos, token.begin(), token.end());
            }
            break;
        }
    }
    return in;
}

// Aborts the run when one input takes longer than the limit.
class Watchdog {
public:
    explicit Watchdog(double seconds) : m_limit(seconds), m_thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void started() { m_started = std::chrono::steady_clock::now().time_since_epoch().count(); }
    void finished() { m_started = 0; }

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; })) {
            const auto started = m_started.load();
            if (started == 0)
                continue;
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::duration(now - started)).count();
            if (elapsed > m_limit) {
                const std::string name = "timeout-" + g_target;
                writeFile(name, g_current);
                std::fprintf(stderr, "==fuzz== one input ran over %.1f s; written to %s (%zu bytes)\n",
                             m_limit, name.c_str(), g_current.size());
                std::_Exit(70);
            }
        }
    }

    double m_limit;
    std::atomic<std::chrono::steady_clock::rep> m_started{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv) {
    g_target = std::filesystem::path(argv[0]).filename().string();
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(onDeath);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    size_t mutations = 0;
    double timeout = 10;
    std::vector<Bytes> dict;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-mutations=", 0) == 0) {
            mutations = std::stoul(arg.substr(11));
        } else if (arg.rfind("-timeout=", 0) == 0) {
            timeout = std::stod(arg.substr(9));
        } else if (arg.rfind("-dict=", 0) == 0) {
            auto more = readDictionary(arg.substr(6));
            dict.insert(dict.end(), more.begin(), more.end());
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else {
            files.emplace_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const auto& f : files)
        seeds.push_back(readFile(f));
    if (seeds.empty()) {
        std::cerr << g_target << ": no inputs\n";
        return 2;
    }

    Watchdog watchdog(timeout);
    auto run = [&](Bytes input) {
        g_current = std::move(input);
        // A copy of exactly the input's size, so reading past its end is caught.
        std::unique_ptr<uint8_t[]> data(new uint8_t[std::max<size_t>(g_current.size(), 1)]);
        std::copy(g_current.begin(), g_current.end(), data.get());
        watchdog.started();
        LLVMFuzzerTestOneInput(data.get(), g_current.size());
        watchdog.finished();
    };
    for (const auto& seed : seeds)
        run(seed);
    // The mutations go round the seeds; each seed's line mostly stacks edits on its last input and
    // now and then starts again from the seed.
    Random rnd{0x6b657374};
    std::vector<Bytes> current = seeds;
    for (size_t m = 0; m < mutations; ++m) {
        const size_t s = m % seeds.size();
        current[s] = mutate(rnd.below(8) == 0 ? seeds[s] : current[s], rnd, dict, seeds);
        if (current[s].size() > 64 * 1024)
            current[s].resize(64 * 1024);
        run(current[s]);
    }
    std::cout << g_target << ": " << seeds.size() << " inputs and " << mutations << " mutations, no crash\n";
    return 0;
}
