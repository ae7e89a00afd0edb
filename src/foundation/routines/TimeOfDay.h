#pragma once
// The time of day by the server's clock as hhmm (the time written beside a change, such as a
// booking's state history).
int NowHhmm();
