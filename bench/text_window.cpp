// A second reference of the start-up benchmark: an empty window that shows
// one line of Japanese text, so that the cost of the font stack (fontconfig
// and a CJK font) shows apart from the panel's own.

#include <QApplication>
#include <QLabel>
#include <QString>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QLabel window(QString::fromUtf8("停止"));
  window.show();
  return QApplication::exec();
}
