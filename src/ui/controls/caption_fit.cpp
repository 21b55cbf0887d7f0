#include "ui/controls/caption_fit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "ui/controls/ui_fonts.h"

namespace kerrow::ui {

namespace {

// Room inside a text box's frame that its text may use; the box keeps a
// margin of 2 pixels left and right and 1 above and below.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;

bool Fits(const QRect& room, const QFontMetrics& metrics, const QString& text) {
  return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
}

// Text that is drawn centred in a box lower than a line: whether its ink
// stays inside.
bool InkFits(const QRect& room, const QFontMetrics& metrics, const QString& text) {
  if (metrics.horizontalAdvance(text) > room.width()) return false;
  const QRect ink = metrics.tightBoundingRect(text);
  const int baseline = (room.height() - metrics.height() + 1) / 2 + metrics.ascent();
  return baseline + ink.top() >= 0 && baseline + ink.bottom() < room.height();
}

}  // namespace

bool TextFits(const QWidget& control, const QString& text) {
  return TextFits(control, text, control.fontMetrics());
}

bool TextFits(const QWidget& control, const QString& text, const QFontMetrics& metrics) {
  const QStyle* style = control.style();

  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    return Fits(label->contentsRect(), metrics, text);
  }
  if (const auto* option = qobject_cast<const QRadioButton*>(&control)) {
    QStyleOptionButton opt;
    opt.initFrom(option);
    opt.fontMetrics = metrics;
    opt.text = text;
    return Fits(style->subElementRect(QStyle::SE_RadioButtonContents, &opt, option), metrics, text);
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.fontMetrics = metrics;
    opt.text = text;
    opt.features = QStyleOptionButton::None;
    if (button->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    return Fits(style->subElementRect(QStyle::SE_PushButtonContents, &opt, button), metrics, text);
  }
  if (const auto* frame = qobject_cast<const QGroupBox*>(&control)) {
    QStyleOptionGroupBox opt;
    opt.initFrom(frame);
    opt.fontMetrics = metrics;
    opt.text = text;
    opt.textAlignment = frame->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.features = QStyleOptionFrame::None;
    opt.lineWidth = 1;
    // The style sizes the title to its text; it is cut when it runs past the
    // frame.
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, frame);
    return title.left() >= 0 && title.right() < frame->width() &&
           metrics.horizontalAdvance(text) <= title.width() && metrics.height() <= title.height();
  }
  if (const auto* list = qobject_cast<const QComboBox*>(&control)) {
    QStyleOptionComboBox opt;
    opt.initFrom(list);
    opt.fontMetrics = metrics;
    opt.editable = false;
    opt.frame = true;
    opt.currentText = text;
    opt.subControls = QStyle::SC_All;
    // Entries are drawn one pixel in from either side of the field.
    const QRect field =
        style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list)
            .adjusted(1, 0, -1, 0);
    return InkFits(field, metrics, text);
  }
  if (const auto* box = qobject_cast<const QLineEdit*>(&control)) {
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.fontMetrics = metrics;
    opt.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QMargins margins = box->textMargins();
    const int cursor = style->pixelMetric(QStyle::PM_TextCursorWidth, &opt, box);
    const QRect line = style->subElementRect(QStyle::SE_LineEditContents, &opt, box)
                           .marginsRemoved(margins)
                           .adjusted(kLineEditHorizontalMargin, kLineEditVerticalMargin,
                                     -kLineEditHorizontalMargin - cursor, -kLineEditVerticalMargin);
    return InkFits(line, metrics, text);
  }
  return false;
}

bool EveryTextFits(const TextsToFit& texts) {
  return std::all_of(texts.begin(), texts.end(),
                     [](const TextToFit& entry) { return TextFits(*entry.control, entry.text); });
}

void ChooseFont(QWidget& window, const TextsToFit& texts) {
  // A font given to the window goes to every control, each of which then
  // lays itself out again: the sizes are tried on the metrics alone and only
  // the one that fits is given.
  // The text that ran over at one size is the likeliest to run over at the
  // next; it is tried first.
  std::size_t tightest = 0;
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
    const QFontMetrics metrics(PanelFont(pixels).resolve(window.font()));
    const auto fits = [&metrics](const TextToFit& entry) {
      return TextFits(*entry.control, entry.text, metrics);
    };
    if (!texts.empty() && !fits(texts[tightest])) continue;
    const auto over = std::find_if_not(texts.begin(), texts.end(), fits);
    if (over != texts.end()) {
      tightest = static_cast<std::size_t>(over - texts.begin());
      continue;
    }
    window.setFont(PanelFont(pixels));
    // The controls' own metrics have the last word (a style may measure a
    // control's text in a font of its own).
    if (EveryTextFits(texts)) return;
  }
  // Nothing fits whole: the smallest size cuts the least.
  window.setFont(PanelFont(kSmallestFontPixels));
}

}  // namespace kerrow::ui
