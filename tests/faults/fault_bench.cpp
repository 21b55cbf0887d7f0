#include "fault_bench.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <iterator>

#include "protocol/controller_model.h"
#include "support/status_replies.h"
#include "ui/controls/refresh_timer.h"
#include "ui/support/panel_fixture.h"

namespace kerrow::faults {

using link::IbStatus;
namespace sta = link::sta;
namespace err = link::err;

namespace {

// Past this many calls in one operation something loops on the bus: every
// call then fails, which ends each of the program's loops.
constexpr int kCallBudget = 1000;
// Past this much real time an operation that processes events is stuck.
constexpr int kWatchdogMs = 20000;

const char* const kEveryCall[] = {"ibconfig", "ibdev", "ibln",  "ibonl",
                                  "ibwrt",    "ibrd",  "ibrsp", "ibwait"};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsAxisLetter(char c) {
  return std::any_of(std::begin(protocol::kAxes), std::end(protocol::kAxes),
                     [c](const protocol::AxisModel& axis) { return axis.letter == c; });
}

}  // namespace

Bench::Bench(Fault fault, Script script) : fault_(std::move(fault)), script_(std::move(script)) {
  driver_.onCall = [this](const std::string& line) { onCall(line); };
}

Bench::~Bench() {
  driver_.onCall = nullptr;
  window_.reset();
}

// ---- the controller behind the double

void Bench::onCall(const std::string& line) {
  const std::string name = line.substr(0, line.find('('));
  int n = 0;
  if (armed_) {
    n = ++counts_[name];
    ++callsMade_;
    // A failed transfer moves no byte; EABO is what a time-out leaves.
    if ((name == "ibrd" || name == "ibrsp" || name == "ibwrt") && driver_.ibcnt() == 0 &&
        driver_.iberr() == err::EABO) {
      ++timeouts_;
    }
  }

  if (name == "ibwrt" && driver_.ibcnt() > 0) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    std::string command = line.substr(open + 1, close - open - 1);
    if (EndsWith(command, "\\r\\n")) command.resize(command.size() - 4);
    onCommand(command);
  } else if (name == "ibwait") {
    onPass();
    if (armed_ && n == 1) observeWait();
    if (armed_) {
      for (const Nested& nested : script_) {
        if (nested.afterPasses == n) post(nested.action);
      }
    }
  } else if (name == "ibrsp") {
    onPoll();
  }

  if (armed_ && name == fault_.call && n == fault_.nth) startCondition();
  if (armed_ && callsMade_ > kCallBudget && !overran_) {
    overran_ = true;
    rescue();
  }
}

bool Bench::dropsRead() const {
  if (!armed_) return false;
  if (fault_.call != "ibrd") return false;
  if (fault_.kind != Kind::Err && fault_.kind != Kind::Timeout) return false;
  // Each query is followed by its one read, so the read this reply is for
  // is the next one.
  const auto it = counts_.find("ibrd");
  const int next = (it == counts_.end() ? 0 : it->second) + 1;
  return fault_.nth < 0 || fault_.nth == next;
}

void Bench::onCommand(const std::string& command) {
  if (command.empty()) return;
  if (command[0] == '%' || command[0] == '?') {
    if (!answering_ || dropsRead()) return;
    if (command[0] == '%') {
      driver_.queueReply(motion_ == Motion::None ? test::kStoppedReply : test::kInMotionReply,
                         true);
    } else {
      driver_.queueReply(position_ + "\r\n", true);
    }
    return;
  }
  if (command == protocol::kStopCommand) {
    // Stops at once, where it stands; no request follows.
    motion_ = Motion::None;
    return;
  }
  if (!IsAxisLetter(command[0])) return;  // the origin mode, "MX1/1m"
  const bool move = EndsWith(command, "UG") || EndsWith(command, "DG");
  const bool origin = EndsWith(command, "O");
  if (move || origin) {
    position_ = "1540";
    if (move && command.find(std::string("P") + protocol::kContinuousAmount) != std::string::npos) {
      motion_ = Motion::Continuous;
    } else {
      motion_ = Motion::Awaited;
      passesLeft_ = fault_.movePasses;
    }
    return;
  }
  // A preset: designator, "S" or "SL", the value.
  const std::size_t s = command.find('S');
  if (s == 2) position_ = command.substr(command.compare(2, 2, "SL") == 0 ? 4 : 3);
}

std::uint8_t Bench::pollByte() const {
  return static_cast<std::uint8_t>((neverZero_ ? 0x01 : 0x00) | (requestPending_ ? 0x40 : 0x00));
}

void Bench::queuePollAnswer() {
  // The double answers 0 when nothing is queued; only other bytes are
  // queued, and never more than one ahead, so none is left for a later poll
  // that the controller would answer otherwise.
  if (!answering_ || !queuedPolls_.empty()) return;
  const std::uint8_t byte = pollByte();
  if (byte == 0) return;
  driver_.queuePoll(byte);
  queuedPolls_.push_back(byte);
}

void Bench::updateLine() { driver_.setSrqLine(otherHoldsSrq_ || requestPending_); }

void Bench::onPass() {
  // A board test that saw the line is followed by a poll.
  if (driver_.srqLine()) queuePollAnswer();
  if (motion_ == Motion::Awaited && --passesLeft_ == 0) {
    motion_ = Motion::None;
    position_ = "1600";
    if (answering_) requestPending_ = true;
    updateLine();
  }
}

void Bench::onPoll() {
  if (driver_.ibcnt() != 1) return;  // a failed poll takes nothing
  if (!queuedPolls_.empty()) {
    const std::uint8_t byte = queuedPolls_.front();
    queuedPolls_.pop_front();
    if ((byte & 0x40) != 0) {
      // The poll withdraws the controller's request.
      requestPending_ = false;
      updateLine();
    }
  }
  // ClearSrq polls again at once after a byte that is not 0; in the wait
  // every poll follows a board test.
  if (armed_ && counts_["ibwait"] == 0) queuePollAnswer();
}

void Bench::startCondition() {
  switch (fault_.kind) {
    case Kind::BoardGone:
      driver_.removeBoard(0);
      for (const char* call : {"ibwrt", "ibrd", "ibrsp", "ibonl"}) {
        driver_.failEvery(call, sta::ERR, err::ENEB);
      }
      break;
    case Kind::StopsAnswering:
      answering_ = false;
      driver_.failEvery("ibrsp", sta::ERR | sta::TIMO, err::EABO);
      break;
    default:
      break;
  }
}

// ---- the operation

void Bench::prepare(Op op) {
  if (fault_.kind == Kind::NoBoard) {
    driver_.removeBoard(0);
  } else if (fault_.kind != Kind::NoDevice) {
    driver_.addListener(0, 7, fault_.silentProbes);
  }
  if (op == Op::StartUp) return;

  window_ = std::make_unique<ui::KerrowControl>(driver_, sleeper_);
  adopt();
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

  switch (op) {
    case Op::StepPress:
    case Op::StepRelease:
      window_->findChild<QRadioButton*>("optMoveStyle_1")->setChecked(true);
      break;
    case Op::OriginRelease:
      window_->findChild<QRadioButton*>("optMoveStyle_2")->setChecked(true);
      break;
    default:
      break;
  }
  if (fault_.requestAtPress) {
    requestPending_ = true;
    updateLine();
    queuePollAnswer();
    driver_.failNth("ibrsp", 2, sta::ERR | sta::TIMO, err::EABO);
  }
  switch (op) {
    case Op::ContinuousRelease:
    case Op::StepRelease:
      QTest::mousePress(window_->findChild<QPushButton*>("btnMove_0"), Qt::LeftButton);
      break;
    case Op::OriginRelease:
      QTest::mousePress(window_->findChild<QPushButton*>("btnMove_1"), Qt::LeftButton);
      break;
    case Op::Stop:
    case Op::CloseDuringJog: {
      // The axis runs, and the window refreshes it, as in a continuous move.
      motion_ = Motion::Continuous;
      position_ = "1540";
      auto* timer = window_->findChild<ui::RefreshTimer*>("Timer1");
      timer->setInterval(50);
      timer->setEnabled(true);
      break;
    }
    default:
      break;
  }
  driver_.clearFailures();
}

void Bench::arm(Op op) {
  driver_.clearCalls();
  counts_.clear();
  callsMade_ = 0;
  timeouts_ = 0;
  armed_ = true;

  const bool injected = fault_.kind == Kind::Err || fault_.kind == Kind::Timeout;
  // A read that times out is one whose reply never comes (dropsRead); the
  // double then times out by itself.
  if (injected && !(fault_.kind == Kind::Timeout && fault_.call == "ibrd")) {
    const IbStatus status = fault_.kind == Kind::Err ? sta::ERR : (sta::ERR | sta::TIMO);
    const int code = fault_.kind == Kind::Err ? err::EDVR : err::EABO;
    if (fault_.nth < 0) {
      driver_.failEvery(fault_.call, status, code);
    } else {
      for (int k = 0; k < fault_.times; ++k) {
        driver_.failNth(fault_.call, fault_.nth + k, status, code);
      }
    }
  }
  if (fault_.kind == Kind::SrqHeldByOther || fault_.lineHeld) {
    otherHoldsSrq_ = true;
    updateLine();
  }
  if (fault_.kind == Kind::PollsNeverZero) neverZero_ = true;
  if (fault_.nth == 0) startCondition();
  // A press begins with ClearSrq's polls.
  if (op == Op::ContinuousPress || op == Op::StepPress) queuePollAnswer();
}

void Bench::disarm() {
  armed_ = false;
  driver_.clearFailures();
}

void Bench::post(Action action) {
  QObject* context = window_ ? static_cast<QObject*>(window_.get()) : qApp;
  QMetaObject::invokeMethod(
      context,
      [this, action] {
        if (!window_) return;
        switch (action) {
          case Action::Stop:
            QTest::mouseClick(window_->findChild<QPushButton*>("btnStop"), Qt::LeftButton);
            break;
          case Action::CloseBox:
            window_->windowHandle()->close();
            break;
          case Action::CloseButton:
            QTest::mouseClick(window_->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
            break;
          case Action::Tick:
            tick();
            break;
        }
      },
      Qt::QueuedConnection);
}

void Bench::tick() {
  auto* timer = window_->findChild<ui::RefreshTimer*>("Timer1");
  timer->blockSignals(false);
  emit timer->Timer();
  timer->blockSignals(true);
}

void Bench::adopt() {
  QObject::connect(window_.get(), &ui::KerrowControl::unloaded, [this] { closed_ = true; });
  window_->setMessageShower([this](const QString& text) { messages_ << text; });
  // The refresh ticks only where a row asks for one, so that no real tick
  // of a slow machine changes the calls of a row.
  window_->findChild<ui::RefreshTimer*>("Timer1")->blockSignals(true);
}

void Bench::observeWait() {
  if (!window_) return;
  inWait_.seen = true;
  inWait_.moving = ui::KerrowControlTestAccess::bMoving(*window_);
  inWait_.closeEnabled = enabled("btnClose");
  inWait_.moveEnabled = enabled("btnMove_0");
  inWait_.stopEnabled = enabled("btnStop");
  auto* timer = window_->findChild<ui::RefreshTimer*>("Timer1");
  inWait_.ticking = timer->isTicking();
  inWait_.interval = timer->interval();
}

void Bench::rescue() {
  // Every call fails from here on, which ends ClearSrq and the wait; a
  // click on Stop ends a wait that makes no call; any modal box is closed.
  for (const char* call : kEveryCall) driver_.failEvery(call, sta::ERR, err::EDVR);
  post(Action::Stop);
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
}

void Bench::execute(Op op) {
  auto button = [this](const char* name) { return window_->findChild<QPushButton*>(name); };
  switch (op) {
    case Op::StartUp:
      window_ = std::make_unique<ui::KerrowControl>(driver_, sleeper_);
      adopt();
      break;
    case Op::AxisChange:
      window_->findChild<QComboBox*>("cmbAxis")->setCurrentIndex(2);
      break;
    case Op::RefreshTick:
      tick();
      break;
    case Op::Stop:
      QTest::mouseClick(button("btnStop"), Qt::LeftButton);
      break;
    case Op::ContinuousPress:
    case Op::StepPress:
      QTest::mousePress(button("btnMove_0"), Qt::LeftButton);
      break;
    case Op::ContinuousRelease:
    case Op::StepRelease:
      QTest::mouseRelease(button("btnMove_0"), Qt::LeftButton);
      break;
    case Op::OriginRelease:
      QTest::mouseRelease(button("btnMove_1"), Qt::LeftButton);
      break;
    case Op::PresetOk:
      // The dialog is modal: it is answered from inside its own loop.
      QTimer::singleShot(0, window_.get(), [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) return;
        if (auto* box = dialog->findChild<QLineEdit*>("txtNewPosition")) box->setText("-5");
        if (auto* ok = dialog->findChild<QPushButton*>("OKButton")) {
          QTest::mouseClick(ok, Qt::LeftButton);
        }
      });
      QTest::mouseClick(button("btnSetPosition"), Qt::LeftButton);
      break;
    case Op::CloseButton:
    case Op::CloseDuringJog:
      QTest::mouseClick(button("btnClose"), Qt::LeftButton);
      break;
    case Op::CloseBox:
      window_->windowHandle()->close();
      break;
  }
}

void Bench::run(Op op) {
  arm(op);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [this] {
    watchdogFired_ = true;
    rescue();
  });
  watchdog.start(kWatchdogMs);
  execute(op);
  watchdog.stop();
  disarm();
}

// ---- what the row looks at

QStringList Bench::calls() const { return ui::testing::Lines(driver_.calls()); }

QStringList Bench::after() const {
  const QStringList all = calls();
  if (fault_.call.empty() || fault_.nth == 0) return all;
  const QString prefix = QString::fromStdString(fault_.call) + QLatin1Char('(');
  int seen = 0;
  int anchor = -1;
  for (int i = 0; i < all.size(); ++i) {
    if (!all[i].startsWith(prefix)) continue;
    ++seen;
    if (fault_.nth < 0 || seen == fault_.nth) anchor = i;
    if (seen == fault_.nth) break;
  }
  if (anchor < 0) return {QStringLiteral("(no call %1 #%2)").arg(prefix).arg(fault_.nth)};
  return all.mid(anchor + 1);
}

QString Bench::text(const char* objectName) const {
  return window_->findChild<QLineEdit*>(objectName)->text();
}

bool Bench::enabled(const char* objectName) const {
  return window_->findChild<QWidget*>(objectName)->isEnabled();
}

bool Bench::timerTicking() const {
  return window_->findChild<ui::RefreshTimer*>("Timer1")->isTicking();
}

}  // namespace kerrow::faults
