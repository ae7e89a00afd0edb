#pragma once
// What the reports bring to the program at start, before the first session: the report
// screen keys (the rights grid lists them), the procedures other parts call by name, and
// the opener of every report the reports browser can open.
void RegisterReports();
