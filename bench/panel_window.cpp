// The fair reference of the start-up benchmark: a plain Qt program that
// shows what kerrow-control-sim's window shows at its start (the same
// controls, texts, entries, places and sizes, colours, focus, the Japanese
// font at the size the panel takes, the Fusion style), written the plainest
// way: every control by hand, nothing measured, no driver, no guardian, no
// lock, none of the program's own code. What the panel takes beyond it is
// the panel's own machinery. The bench test bench.reference.same_frame
// holds its first frame to the panel's, pixel for pixel.

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

namespace {

// The literals hold Japanese text, which must be decoded as UTF-8 to reach the controls intact.
QString U(const char* text) { return QString::fromUtf8(text); }

// In this and the other makers the parent owns the new control and deletes it, and x and y count
// from the parent's corner.
QLabel* Label(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* label = new QLabel(U(text), parent);
  // A QLabel centres its text vertically unless told otherwise; the top alignment ties the text to
  // the given y.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(x, y, w, h);
  return label;
}

// Callers choose the horizontal alignment only; the vertical centring is added here.
QLineEdit* Box(QWidget* parent, const char* text, Qt::Alignment align, int x, int y, int w, int h) {
  auto* box = new QLineEdit(U(text), parent);
  box->setAlignment(align | Qt::AlignVCenter);
  box->setGeometry(x, y, w, h);
  return box;
}

QComboBox* List(QWidget* parent, const QStringList& entries, int current, int x, int y, int w,
                int h) {
  auto* list = new QComboBox(parent);
  // The entries must be in before the index is set: on an empty list an index such as 7 would not
  // be taken, and the first entry would end up current.
  list->addItems(entries);
  list->setCurrentIndex(current);
  list->setGeometry(x, y, w, h);
  return list;
}

// Gives the control's Base, and its Button role too if asked, the application's active colour for
// `from`. Passing Button with false paints a text box's field in the button colour.
void Colour(QWidget* control, QPalette::ColorRole from, bool alsoButton) {
  const QColor value = QApplication::palette().color(QPalette::Active, from);
  QPalette palette = control->palette();
  // Without a colour group, setColor sets the active, inactive and disabled groups alike, so a
  // control that is disabled later keeps this background.
  palette.setColor(QPalette::Base, value);
  if (alsoButton) palette.setColor(QPalette::Button, value);
  control->setPalette(palette);
}

QPushButton* Button(QWidget* parent, const char* text, int x, int y, int w, int h) {
  auto* button = new QPushButton(U(text), parent);
  button->setGeometry(x, y, w, h);
  return button;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // CustomizeWindowHint drops the default title bar hints, so the title and the close button have
  // to be asked for by name. The last hint matters on Windows only.
  QWidget window(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  window.setWindowTitle(U("Kerrowｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ（シミュレータ）"));
  window.setAccessibleName(window.windowTitle());
  window.setFixedSize(450, 343);
  window.move(316, 303);
  QFont font(QStringLiteral("IPAGothic"));
  font.setStyleHint(QFont::SansSerif);
  // A size in pixels does not follow the screen's resolution as one in points would, which the
  // fixed geometries below rely on.
  font.setPixelSize(10);
  // Set on the window before any control exists; the children inherit it, so none sets a font of
  // its own.
  window.setFont(font);

  auto* frame1 = new QGroupBox(U("ｺﾝﾄﾛｰﾗ設定"), &window);
  frame1->setGeometry(8, 8, 193, 113);
  Label(frame1, "GPIBﾎﾞｰﾄﾞ番号：", 8, 16, 89, 17);
  QStringList boards;
  for (int i = 0; i < 6; ++i) boards << QString::number(i);
  QComboBox* board = List(frame1, boards, 0, 96, 16, 89, 20);
  Label(frame1, "GPIBｱﾄﾞﾚｽ：", 8, 48, 65, 17);
  QStringList addresses;
  for (int i = 0; i < 32; ++i) addresses << QString::number(i);
  // The entries are the numbers 0 to 31 in order, so index and text agree: index 7 shows "7".
  QComboBox* address = List(frame1, addresses, 7, 96, 48, 89, 20);
  Label(frame1, "駆動軸：", 8, 80, 57, 17);
  QComboBox* axis =
      List(frame1, {U("Axis1(X)"), U("Axis2(Y)"), U("Axis3(Z)"), U("Axis4(W)")}, 0, 96, 80, 89, 20);

  auto* frame2 = new QGroupBox(U("駆動速度設定"), &window);
  frame2->setGeometry(8, 128, 193, 105);
  Label(frame2, "初速度(L)：", 8, 24, 57, 17);
  Box(frame2, "100", Qt::AlignRight, 88, 24, 73, 18);
  Label(frame2, "pps", 168, 32, 17, 17);
  Label(frame2, "加減速ﾚｰﾄ(R)：", 8, 48, 81, 17);
  Box(frame2, "200", Qt::AlignRight, 88, 48, 73, 18);
  Label(frame2, "駆動速度（F)：", 8, 72, 73, 17);
  Box(frame2, "1000", Qt::AlignRight, 88, 72, 73, 18);
  Label(frame2, "pps", 168, 80, 17, 17);

  auto* frame3 = new QGroupBox(U("駆動方法設定"), &window);
  frame3->setGeometry(8, 240, 193, 97);
  // Radio buttons with the same parent exclude each other, so the three of this mode choice must
  // all be children of frame3. Checking this one leaves the other two off.
  auto* continuous = new QRadioButton(U("連続移動"), frame3);
  continuous->setGeometry(8, 16, 73, 17);
  continuous->setChecked(true);
  (new QRadioButton(U("ｽﾃｯﾌﾟ移動"), frame3))->setGeometry(8, 40, 81, 17);
  QLineEdit* step = Box(frame3, "100", Qt::AlignRight, 88, 40, 65, 18);
  Colour(step, QPalette::Button, false);
  // Greyed because continuous movement is the checked mode. No signal is connected in this
  // program, so choosing another mode does not enable it.
  step->setEnabled(false);
  Label(frame3, "ﾊﾟﾙｽ", 157, 48, 33, 17);
  (new QRadioButton(U("原点復帰"), frame3))->setGeometry(8, 64, 81, 17);
  QComboBox* origin =
      List(frame3, {U("ORG 1"), U("ORG 2"), U("ORG 3"), U("ORG 4")}, 0, 88, 64, 97, 20);
  // A list needs both roles: Button for its closed face, Base for its entries. The text boxes get
  // Base alone.
  Colour(origin, QPalette::Button, true);
  origin->setEnabled(false);

  Button(&window, "閉じる", 352, 16, 89, 25);
  Label(&window, "ポジション：", 208, 200, 65, 17);
  QLineEdit* position = Box(&window, "0", Qt::AlignRight, 280, 192, 73, 25);
  // Read-only but still enabled, so the text is drawn in the normal colour, unlike the greyed step
  // box.
  position->setReadOnly(true);
  Colour(position, QPalette::Button, false);
  Button(&window, "ﾎﾟｼﾞｼｮﾝ設定", 360, 192, 81, 25);
  Label(&window, "ステータス：", 208, 240, 65, 17);
  QLineEdit* status = Box(&window, "停止", Qt::AlignHCenter, 280, 232, 161, 25);
  status->setReadOnly(true);
  Colour(status, QPalette::Button, false);
  QPushButton* minus = Button(&window, "＜（－）移動", 208, 280, 81, 57);
  // Outside a QDialog a push button has autoDefault off, so it is switched on by hand. DumpFrame
  // writes this flag for push buttons.
  Button(&window, "停止", 288, 280, 73, 57)->setAutoDefault(true);
  Button(&window, "移動（＋）＞", 360, 280, 81, 57);
  // The three lists of the first frame take the Base colour for their face as well, so they look
  // like entry fields, while the disabled origin list has the button colour.
  for (QComboBox* list : {board, address, axis}) Colour(list, QPalette::Base, true);

  // Asked for before the window is shown, the focus is remembered and takes effect once the window
  // becomes active.
  minus->setFocus();
  window.show();
  // Has to follow show(), as a hidden window cannot be activated; without activation the focus
  // might not be drawn.
  window.activateWindow();
  return QApplication::exec();
}
