// The status a run's SampleInfo row holds, in the index and in the group's database:
// a start writes 1, and only the end of a run that stored its results writes 2. A run
// left at any other status (stopped, its link lost, its sampling out of the test's
// course) computed nothing: its result rows still hold the type's template values
// ("0"), so no record or list shows them as a specimen's results. Plain C++: the report
// program reads the same rows.
#pragma once

inline constexpr int kFinishedRun = 2;
