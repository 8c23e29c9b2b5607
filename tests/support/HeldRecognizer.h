#pragma once
// A text recogniser that reads every picture as one long syllabus line, once let through: the pages
// of an import wait in recognizeLines() (on their worker threads) until open() is called.
#include "Platform/TextRecognition/TextRecognizer.h"

#include <QSemaphore>

#include <atomic>

namespace kvtest {

class HeldRecognizer : public kv::TextRecognizer {
public:
    QStringList recognizeLines(const QImage&) const override {
        ++m_entered;
        m_gate.acquire();
        m_gate.release();
        return {QStringLiteral("BIO 101 Introduction to Cell Biology, Fall term, Dr. Rivera, Mondays")};
    }
    // How many pictures have begun to be read.
    int entered() const { return m_entered; }
    void open() { m_gate.release(); }

private:
    mutable QSemaphore m_gate;
    mutable std::atomic<int> m_entered{0};
};

} // namespace kvtest
