#include "ui/controls/caption_fit.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cstddef>
#include <vector>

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

// Whether a character takes a whole em in a Japanese face (kanji, kana,
// full-width forms) rather than about half of one (Latin, digits,
// half-width katakana).
bool Wide(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x1100) return false;
  // Half-width katakana and the half-width forms after them.
  if (u >= 0xFF61 && u <= 0xFFDC) return false;
  if (u >= 0xFFE8 && u <= 0xFFEE) return false;
  return true;
}

// The share of its control's width that a text takes, roughly (an em a
// pixel): no font is asked.
double RoughWidthShare(const TextToFit& entry) {
  double ems = 0;
  for (const QChar c : entry.text) ems += Wide(c) ? 1.0 : 0.5;
  return ems / std::max(1, entry.control->width());
}

// Whether every control of the texts has exactly `font`, and so measures
// its texts with the metrics of that font.
bool EveryControlHas(const TextsToFit& texts, const QFont& font) {
  return std::all_of(texts.begin(), texts.end(),
                     [&font](const TextToFit& entry) { return entry.control->font() == font; });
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
  // A size fails at its first text that runs over, so the texts likeliest to
  // run over are measured first: those that take the largest share of their
  // control's width by a rough count, the same on every machine. Each size
  // measured sets up the font at that size for each script it meets and
  // loads and hints the glyphs it measures: a size that fails at its first
  // text costs one text, not every text before the one that fails. The text
  // that ran over at one size is the likeliest to run over at the next; it
  // is tried first.
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&texts](std::size_t a, std::size_t b) {
    return RoughWidthShare(texts[a]) > RoughWidthShare(texts[b]);
  });
  std::size_t tightest = order.empty() ? 0 : order.front();
  for (int pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
    const QFont tried = PanelFont(pixels).resolve(window.font());
    const QFontMetrics metrics(tried);
    const auto fits = [&texts, &metrics](std::size_t i) {
      return TextFits(*texts[i].control, texts[i].text, metrics);
    };
    if (!texts.empty() && !fits(tightest)) continue;
    const auto over = std::find_if_not(order.begin(), order.end(), fits);
    if (over != order.end()) {
      tightest = *over;
      continue;
    }
    window.setFont(PanelFont(pixels));
    // The controls' own metrics have the last word (a style or the program
    // may give a control a font of its own). A control that took the font
    // tried has the metrics just measured: its texts are not measured again.
    if (EveryControlHas(texts, tried) || EveryTextFits(texts)) return;
  }
  // Nothing fits whole: the smallest size cuts the least.
  window.setFont(PanelFont(kSmallestFontPixels));
}

}  // namespace kerrow::ui
