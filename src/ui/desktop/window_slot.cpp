/*
 * Gives panels on one display different indexes by holding a session lock named after the display
 * and the index; ThisDisplay makes the display part of that name, and Take keeps the first lock it
 * gets, counting up from 0.
 */
#include "ui/desktop/window_slot.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <utility>

namespace kerrow::ui {

WindowSlot WindowSlot::Take(const std::string& display) {
  WindowSlot slot;
  if (display.empty()) return slot;
  for (int index = 0; index < kWindowSlots; ++index) {
    link::ProcessLock lock = link::ProcessLock::TryTake(
        link::LockScope::Session, "kerrow-control.window." + display + "." + std::to_string(index));
    if (lock.IsHeld()) {
      slot.lock_ = std::move(lock);
      slot.index_ = index;
      return slot;
    }
  }
  // Every index is taken: the last one is shared, with no lock held.
  slot.index_ = kWindowSlots - 1;
  return slot;
}

std::string ThisDisplay() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("windows")) return "windows";
  if (platform != QLatin1String("xcb")) return {};
  // ":0", "localhost:10.0": every character that is no letter or digit
  // becomes "_"; distinct displays of one machine stay distinct.
  std::string name = "x11-";
  for (const char ch : qEnvironmentVariable("DISPLAY").toStdString()) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '.' || ch == '-';
    // Dots and hyphens stay too: ":0" gives "x11-_0", "localhost:10.0" gives "x11-localhost_10.0".
    name += plain ? ch : '_';
  }
  return name;
}

}  // namespace kerrow::ui
