/*
 * Sends the properties of the picture, progress bar, frame and timer controls, each after the
 * common component properties. Only the timer takes an event of its own: the browser's tick, which
 * runs OnTimer.
 */
#include "platform/ui/controls/Media.h"

#include "platform/ui/Writer.h"

namespace ui {

void Image::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("src", Url);
  w.prop("stretch", Stretch);
  w.prop("proportional", Proportional);
}

void ProgressBar::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("pos", Position);
  w.prop("max", Max);
}

void UrlFrame::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("url", Url);
}

void HtmlFrame::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("html", Html);
}

void Timer::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("interval", Interval);
  // The browser gets one switch made of both flags, so turning off either one stops the ticks.
  w.prop("enabled", TimerEnabled && Enabled);
}

void Timer::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "timer") {
    // A tick that crossed a switch-off on the way is dropped quietly.
    if (TimerEnabled && Enabled && OnTimer) OnTimer();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
