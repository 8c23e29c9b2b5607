#pragma once
// Animation time that moves only when the test moves it, so a slide can be caught at any point
// (say 210 ms into a 250 ms slide) however slow the machine is. While one of these lives, every
// Qt animation in the application stands still between steps.
//
//     kvtest::SteppedAnimationTime time;
//     stack->push(page);          // the slide starts and stays at its first frame
//     time.advance(210);          // 210 ms into it
//     time.advance(100);          // past its end: finished
#include <QAnimationDriver>
#include <QCoreApplication>

namespace kvtest {

class SteppedAnimationTime : public QAnimationDriver {
public:
    SteppedAnimationTime() { install(); }
    ~SteppedAnimationTime() override { uninstall(); }
    SteppedAnimationTime(const SteppedAnimationTime&) = delete;
    SteppedAnimationTime& operator=(const SteppedAnimationTime&) = delete;

    qint64 elapsed() const override { return m_now; }

    // Moves the time on by `ms` and lets the animations catch up. Animations started since the
    // last step are registered first (Qt starts them from the event loop), so they start at the
    // time they were asked for.
    void advance(qint64 ms) {
        QCoreApplication::processEvents();
        m_now += ms;
        QAnimationDriver::advance();
        QCoreApplication::processEvents();
    }

private:
    qint64 m_now = 0;
};

} // namespace kvtest
