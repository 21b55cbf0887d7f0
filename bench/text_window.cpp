// The reference of the start-up benchmark: a window that shows one line of
// Japanese text, which pays for the font stack (fontconfig and a CJK font)
// as the panel does, so that the panel's own cost shows apart from it.

#include <QApplication>
#include <QLabel>
#include <QString>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QLabel window(QString::fromUtf8("停止"));
  window.show();
  return QApplication::exec();
}
