// The main window as the operator sees it: every control's kind, frame,
// caption, place and size, the text boxes' alignment and read-only state,
// the list entries, the window itself, the focus order, and whether every
// caption fits its control in the window's font.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QtTest>

#include "ui/controls/ui_fonts.h"
#include "ui/support/panel_fixture.h"

using namespace kerrow::ui::testing;

namespace {

// Twips of the layout; 15 make one pixel.
QRect Twips(int left, int top, int width, int height) {
  // The divisions drop any remainder, but every measure given below is a multiple of 15, so
  // nothing is lost: a frame 2895 twips wide is exactly 193 pixels.
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// QAbstractButton covers both push buttons and radio buttons. Lists and text boxes give an empty
// string, which controls() replaces with their content and captionsFit() takes as a sign to skip
// them.
QString CaptionOf(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* frame = qobject_cast<const QGroupBox*>(control)) return frame->title();
  return QString();
}

}  // namespace

// Builds a fresh, started panel for every test function and every data row, then looks its
// controls up by object name. In the tests of single controls the row's name is itself the object
// name, so renaming a control means renaming its rows. Expected values stand in the _data
// functions, and the matching test reads one row at a time from the live window. The window is not
// shown by these tests except where exposure or focus matters, in window() and focusWhenShown().
class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void controls_data();
  void controls();
  void textBoxes_data();
  void textBoxes();
  void listEntries_data();
  void listEntries();
  void window();
  void tabOrder();
  void focusWhenShown();
  void fontShowsEveryCaption();
  void captionsFit_data();
  void captionsFit();

 private:
  // Set from init() to cleanup(). It is null while a _data function runs, because QtTest calls
  // those before init(), so rows must be built without looking at the panel.
  std::unique_ptr<Panel> panel_;
};

// QtTest calls this before each data row too, so a radio button checked or a window shown by one
// row cannot affect the next.
void LayoutTest::init() {
  panel_ = std::make_unique<Panel>();
  panel_->start();
}

// Runs after a failed row as well, so the old window is gone before init() builds another.
void LayoutTest::cleanup() { panel_.reset(); }

void LayoutTest::controls_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("place");
  // The name a screen reader reads: what the control shows, and for a text
  // box the caption of the label beside it.
  QTest::addColumn<QString>("spoken");

  // `name` serves as both the row's tag and the object name that controls() searches for. Without
  // `spoken`, the screen reader is expected to read the caption itself, which suits frames, labels
  // and buttons; text boxes and lists pass their own.
  const auto row = [](const char* name, const char* kind, const char* frame, const char* caption,
                      QRect place, const char* spoken = nullptr) {
    QTest::newRow(name) << QString(kind) << QString(frame) << QString::fromUtf8(caption) << place
                        << QString::fromUtf8(spoken != nullptr ? spoken : caption);
  };
  // A drop-down list: the toolkit reads its shown entry as its name on Unix
  // desktops (where the label comes through the labelled-by relation), and
  // the name it was given, its label's caption, elsewhere.
  const auto list = [](const char* shown, const char* label) {
#ifdef Q_OS_UNIX
    Q_UNUSED(label);
    return shown;
#else
    Q_UNUSED(shown);
    return label;
#endif
  };
  // The object name of the window, the parent of whatever lies outside the frames. Places are
  // relative to the parent: Label1 is at 8, 16 inside Frame1, which is itself at 8, 8 in the
  // window.
  const char* w = "KerrowControl";
  row("Frame1", "QGroupBox", w, "ｺﾝﾄﾛｰﾗ設定", Twips(120, 120, 2895, 1695));
  row("Label1", "QLabel", "Frame1", "GPIBﾎﾞｰﾄﾞ番号：", Twips(120, 240, 1335, 255));
  row("cmbBoardNumber", "QComboBox", "Frame1", "0", Twips(1440, 240, 1335, 300),
      list("0", "GPIBﾎﾞｰﾄﾞ番号："));
  row("Label2", "QLabel", "Frame1", "GPIBｱﾄﾞﾚｽ：", Twips(120, 720, 975, 255));
  row("cmbAddress", "QComboBox", "Frame1", "7", Twips(1440, 720, 1335, 300),
      list("7", "GPIBｱﾄﾞﾚｽ："));
  row("Label3", "QLabel", "Frame1", "駆動軸：", Twips(120, 1200, 855, 255));
  row("cmbAxis", "QComboBox", "Frame1", "Axis1(X)", Twips(1440, 1200, 1335, 300),
      list("Axis1(X)", "駆動軸："));
  row("Frame2", "QGroupBox", w, "駆動速度設定", Twips(120, 1920, 2895, 1575));
  row("Label4", "QLabel", "Frame2", "初速度(L)：", Twips(120, 360, 855, 255));
  row("txtLSpeed", "QLineEdit", "Frame2", "100", Twips(1320, 360, 1095, 270), "初速度(L)：");
  row("Label8", "QLabel", "Frame2", "pps", Twips(2520, 480, 255, 255));
  row("Label5", "QLabel", "Frame2", "加減速ﾚｰﾄ(R)：", Twips(120, 720, 1215, 255));
  row("txtRate", "QLineEdit", "Frame2", "200", Twips(1320, 720, 1095, 270), "加減速ﾚｰﾄ(R)：");
  row("Label6", "QLabel", "Frame2", "駆動速度（F)：", Twips(120, 1080, 1095, 255));
  row("txtSpeed", "QLineEdit", "Frame2", "1000", Twips(1320, 1080, 1095, 270), "駆動速度（F)：");
  row("Label9", "QLabel", "Frame2", "pps", Twips(2520, 1200, 255, 255));
  row("Frame3", "QGroupBox", w, "駆動方法設定", Twips(120, 3600, 2895, 1455));
  row("optMoveStyle_0", "QRadioButton", "Frame3", "連続移動", Twips(120, 240, 1095, 255));
  row("optMoveStyle_1", "QRadioButton", "Frame3", "ｽﾃｯﾌﾟ移動", Twips(120, 600, 1215, 255));
  // No label stands beside this box, so it is read by the caption of the radio button on its row,
  // optMoveStyle_1. cmbOrg takes its name from optMoveStyle_2 in the same way.
  row("txtStep", "QLineEdit", "Frame3", "100", Twips(1320, 600, 975, 270), "ｽﾃｯﾌﾟ移動");
  row("Label10", "QLabel", "Frame3", "ﾊﾟﾙｽ", Twips(2355, 720, 495, 255));
  row("optMoveStyle_2", "QRadioButton", "Frame3", "原点復帰", Twips(120, 960, 1215, 255));
  row("cmbOrg", "QComboBox", "Frame3", "ORG 1", Twips(1320, 960, 1455, 300),
      list("ORG 1", "原点復帰"));
  row("btnClose", "QPushButton", w, "閉じる", Twips(5280, 240, 1335, 375));
  row("Label11", "QLabel", w, "ポジション：", Twips(3120, 3000, 975, 255));
  // The box is empty after start-up, yet it must still have a name to be read by.
  row("txtPosition", "QLineEdit", w, "", Twips(4200, 2880, 1095, 375), "ポジション：");
  row("btnSetPosition", "QPushButton", w, "ﾎﾟｼﾞｼｮﾝ設定", Twips(5400, 2880, 1215, 375));
  row("Label12", "QLabel", w, "ステータス：", Twips(3120, 3600, 975, 255));
  row("txtStatus", "QLineEdit", w, "デバイスが見つかりません", Twips(4200, 3480, 2415, 375),
      "ステータス：");
  // The index does not follow the place on screen: btnMove_1, the minus direction, is on the left,
  // and btnMove_0, the plus direction, on the right.
  row("btnMove_1", "QPushButton", w, "＜（－）移動", Twips(3120, 4200, 1215, 855));
  row("btnStop", "QPushButton", w, "停止", Twips(4320, 4200, 1095, 855));
  row("btnMove_0", "QPushButton", w, "移動（＋）＞", Twips(5400, 4200, 1215, 855));
}

void LayoutTest::controls() {
  QFETCH(QString, kind);
  QFETCH(QString, frame);
  QFETCH(QString, caption);
  QFETCH(QRect, place);
  QFETCH(QString, spoken);

  const QString name = QString::fromUtf8(QTest::currentDataTag());
  const QWidget* control = panel_->window->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  // inherits() accepts subclasses, so a list or button of the panel's own class passes under the
  // name of its Qt base class.
  QVERIFY2(control->inherits(kind.toUtf8().constData()), control->metaObject()->className());
  // findChild() searches at every depth, so this check is what proves the control sits in the
  // right frame. It also gives meaning to the geometry below, which is relative to that parent.
  QCOMPARE(control->parentWidget()->objectName(), frame);
  QCOMPARE(control->geometry(), place);

  // Frames, labels and buttons show their caption; lists and boxes what
  // start-up put in them (nothing listens at 7 here).
  QString shown = CaptionOf(control);
  if (const auto* list = qobject_cast<const QComboBox*>(control)) shown = list->currentText();
  if (const auto* box = qobject_cast<const QLineEdit*>(control)) shown = box->text();
  QCOMPARE(shown, caption);

  // What a screen reader reads, and no identifier in it.
  QAccessibleInterface* accessible =
      QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control));
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->text(QAccessible::Name), spoken);
  QCOMPARE(accessible->text(QAccessible::Description), QString());
}

void LayoutTest::textBoxes_data() {
  QTest::addColumn<int>("alignment");
  QTest::addColumn<bool>("readOnly");
  // Kept as a plain int so that it fits the data column; textBoxes() masks the box's flags down to
  // the alignment bits before comparing.
  const int right = Qt::AlignRight | Qt::AlignVCenter;
  QTest::newRow("txtLSpeed") << right << false;
  QTest::newRow("txtRate") << right << false;
  QTest::newRow("txtSpeed") << right << false;
  QTest::newRow("txtStep") << right << false;
  QTest::newRow("txtPosition") << right << true;
  QTest::newRow("txtStatus") << int(Qt::AlignHCenter | Qt::AlignVCenter) << true;
}

void LayoutTest::textBoxes() {
  QFETCH(int, alignment);
  QFETCH(bool, readOnly);
  const auto* box = panel_->control<QLineEdit>(QTest::currentDataTag());
  QVERIFY(box != nullptr);
  QCOMPARE(int(box->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)), alignment);
  QCOMPARE(box->isReadOnly(), readOnly);
}

void LayoutTest::listEntries_data() {
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<QList<int>>("integers");

  QStringList boards, addresses;
  QList<int> boardInts, addressInts;
  for (int i = 0; i < 6; ++i) {
    boards << QString::number(i);
    boardInts << i;
  }
  for (int i = 0; i < 32; ++i) {
    addresses << QString::number(i);
    addressInts << i;
  }
  QTest::newRow("cmbBoardNumber") << boards << boardInts;
  QTest::newRow("cmbAddress") << addresses << addressInts;
  // The integers of the axes start at 1 while the list's indexes start at 0: Axis1(X) is index 0
  // with integer 1. In the other three lists the index and the integer are equal.
  QTest::newRow("cmbAxis") << QStringList{"Axis1(X)", "Axis2(Y)", "Axis3(Z)", "Axis4(W)"}
                           << QList<int>{1, 2, 3, 4};
  QTest::newRow("cmbOrg") << QStringList{"ORG 1", "ORG 2", "ORG 3", "ORG 4"}
                          << QList<int>{0, 1, 2, 3};
}

void LayoutTest::listEntries() {
  QFETCH(QStringList, texts);
  QFETCH(QList<int>, integers);
  const auto* list = panel_->control<QComboBox>(QTest::currentDataTag());
  QVERIFY(list != nullptr);
  QVERIFY(!list->isEditable());
  // Comparing the counts first ends the test on a mismatch, so the loop cannot index past the end
  // of the expected texts.
  QCOMPARE(list->count(), int(texts.size()));
  for (int i = 0; i < list->count(); ++i) {
    QCOMPARE(list->itemText(i), texts[i]);
    QCOMPARE(list->itemData(i).toInt(), integers[i]);
  }
}

void LayoutTest::window() {
  kerrow::ui::KerrowControl& window = *panel_->window;
  QVERIFY(window.isWindow());
  QCOMPARE(window.windowTitle(), QString::fromUtf8("Kerrowｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ"));
  QCOMPARE(kerrow::ui::KerrowControl::MessageTitle(), window.windowTitle());
  // The client area: 6750 by 5145 twips at 4740, 4545, and it cannot be
  // resized.
  QCOMPARE(window.geometry(), QRect(316, 303, 450, 343));
  QCOMPARE(window.minimumSize(), QSize(450, 343));
  QCOMPARE(window.maximumSize(), QSize(450, 343));

  const Qt::WindowFlags flags = window.windowFlags();
  // A tool window: no task-bar button.
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
  // With this hint Qt drops its default title bar decorations, so the title and the close button
  // appear only because their own hints are set too.
  QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

  // Up to here only the requested geometry was read. Showing the window lets the platform place
  // it, so the geometry is compared again once it is exposed.
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.geometry(), QRect(316, 303, 450, 343));
}

void LayoutTest::tabOrder() {
  // The read-only boxes txtPosition and txtStatus are still reached by Tab, and come last.
  const QStringList expected = {"btnMove_1",   "btnStop",        "btnMove_0",      "btnSetPosition",
                                "btnClose",    "optMoveStyle_0", "optMoveStyle_1", "optMoveStyle_2",
                                "txtStep",     "txtLSpeed",      "txtRate",        "txtSpeed",
                                "cmbOrg",      "cmbBoardNumber", "cmbAddress",     "cmbAxis",
                                "txtPosition", "txtStatus"};
  QWidget* first = panel_->control("btnMove_1");
  QStringList order;
  QWidget* step = first;
  // The focus chain is a ring through all the window's widgets, including ones that take no focus
  // and inner parts of controls. The walk therefore keeps only named controls with Tab focus, and
  // ends when it is back at btnMove_1, which also makes that button the first entry.
  do {
    if ((step->focusPolicy() & Qt::TabFocus) != 0 && step->isWindow() == false &&
        AllControlNames().contains(step->objectName())) {
      order << step->objectName();
    }
    step = step->nextInFocusChain();
  } while (step != first);
  QCOMPARE(order, expected);

  // Frames and labels take no focus.
  for (const QString& name : AllControlNames()) {
    if (name.startsWith("Frame") || name.startsWith("Label")) {
      QCOMPARE(panel_->window->findChild<QWidget*>(name)->focusPolicy(), Qt::NoFocus);
    }
  }
}

void LayoutTest::focusWhenShown() {
  kerrow::ui::KerrowControl& window = *panel_->window;
  window.show();
  window.activateWindow();
  // QApplication::focusWidget() is null while none of the application's windows is active, so the
  // focus can be read only after this wait.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QCOMPARE(QApplication::focusWidget(), panel_->control("btnMove_1"));
}

void LayoutTest::fontShowsEveryCaption() {
  const QFont font = panel_->window->font();
  // QFontInfo tells which family was really matched, while QFont only repeats the one requested.
  // On a machine without the panel's fonts a substitute would be measured, so the test is skipped
  // there.
  if (!kerrow::ui::PanelFontFamilies().contains(QFontInfo(font).family())) {
    // (QSKIP itself trips clang's pedantic check on variadic macros.)
    QTest::qSkip(
        "none of the panel's Japanese fonts (fonts-ipafont-gothic, fonts-noto-cjk) is "
        "installed here",
        __FILE__, __LINE__);
    // qSkip() only records the skip; unlike the macro, it does not leave the function.
    return;
  }
  const QFontMetrics metrics(font);
  for (const QString& name : AllControlNames()) {
    const QString caption = CaptionOf(panel_->window->findChild<QWidget*>(name));
    // Goes by UTF-16 unit, which is enough because no caption here uses a character that needs a
    // surrogate pair. Lists and text boxes have an empty caption and so add no checks.
    for (const QChar c : caption) {
      QVERIFY2(metrics.inFont(c), qPrintable(name + ": " + QString(c)));
    }
  }
  // Half-width katakana with its sound marks, and the title's middle dot.
  for (const QChar c : QString::fromUtf8("ｺﾝﾄﾛｰﾗﾎﾞｰﾄﾞﾊﾟﾙｽ・")) QVERIFY(metrics.inFont(c));
}

void LayoutTest::captionsFit_data() {
  QTest::addColumn<int>("style");
  QTest::newRow("continuous move") << 0;
  QTest::newRow("step move") << 1;
  QTest::newRow("origin return") << 2;
}

// Measures each caption against the space its kind of control leaves for text, once for each way
// of moving. The room starts as the control's full size, which is right for labels, and the
// branches below take away what the style draws around or beside the text.
void LayoutTest::captionsFit() {
  QFETCH(int, style);
  // The row's number is the suffix of the radio button's name, so 1 checks optMoveStyle_1.
  panel_->control<QRadioButton>(qPrintable(QStringLiteral("optMoveStyle_%1").arg(style)))
      ->setChecked(true);

  for (const QString& name : AllControlNames()) {
    const QWidget* control = panel_->window->findChild<QWidget*>(name);
    const QString caption = CaptionOf(control);
    if (caption.isEmpty()) continue;
    // The control's own metrics are used rather than the window's, so a control given a different
    // font would be measured with that font.
    const QFontMetrics metrics = control->fontMetrics();
    const QStyle* look = control->style();
    const int advance = metrics.horizontalAdvance(caption);
    int room = control->width();
    int height = control->height();
    if (qobject_cast<const QPushButton*>(control) != nullptr) {
      // Frame and margin are taken off on both sides. If a style gave 2 and 6 pixels, the 73-pixel
      // btnStop would have 73 - 4 - 12 = 57 left for its text.
      room -= 2 * look->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control) +
              2 * look->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
    } else if (qobject_cast<const QRadioButton*>(control) != nullptr) {
      // Taken off once, since the indicator and its gap stand on one side of the text only.
      room -= look->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
              look->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
      // The style works out the title's place from this option, so it needs the caption and the
      // parts to be drawn, which initFrom() does not fill in.
      QStyleOptionGroupBox option;
      option.initFrom(frame);
      option.text = caption;
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect title =
          look->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
      // right() is the last column inside the rectangle, so it must be below the width: at most
      // 192 in a frame 193 pixels wide.
      QVERIFY2(title.left() >= 0 && title.right() < frame->width(), qPrintable(name));
      // A title has only its own strip of the frame, so that strip replaces both the width and the
      // height set above.
      room = title.width();
      height = title.height();
    }
    // Text exactly as wide as its room passes. The message gives both widths, which shows how far
    // a caption runs over.
    QVERIFY2(advance <= room, qPrintable(QStringLiteral("%1 \"%2\": %3 px of text in %4 px")
                                             .arg(name, caption)
                                             .arg(advance)
                                             .arg(room)));
    // Among labels and buttons, the tightest are those 255 twips high: their font may be at most
    // 17 pixels from top to bottom.
    QVERIFY2(metrics.height() <= height, qPrintable(name));
  }
}

// Supplies a main() that creates the QApplication before the tests run; no widget can be made
// without one.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
