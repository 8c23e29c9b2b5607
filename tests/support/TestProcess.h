#pragma once
// What every test process sets up before its first test function (called by the QTest::qExec
// wrapper in WarningsFailTests.cpp).

namespace kvtest {

// Qt's global thread pool gets one thread, as on a one-CPU machine: the painter splits large fills
// over it, so any long work that wrongly holds it shows in every run as a frozen (or hung) paint,
// not only on small machines. And the process-wide caches start afresh with each test function and
// data row, so no verdict depends on what an earlier function left in them.
void prepareTestProcess();

} // namespace kvtest
