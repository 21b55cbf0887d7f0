/*
 * Walks a window's widget tree depth first, writes one line of text per shown widget, then saves a
 * picture of the same window beside it. DumpFrame writes a header and hands the window to
 * Describe, which calls itself for each child and takes the class, colours and texts from the
 * helpers above it. No state is kept between calls.
 */
#include "frame_dump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTextStream>
#include <QWidget>

namespace kerrow::bench {

namespace {

// The toolkit's class a control is drawn as: a program's own subclass of a
// push button is a push button to the style.
QString DrawnClass(const QWidget& widget) {
  const QMetaObject* meta = widget.metaObject();
  // className() includes the namespace, so a class in kerrow starts with 'k' and the climb goes on
  // to its base. The superClass() test ends it at the root.
  while (meta->superClass() != nullptr && !QString::fromLatin1(meta->className()).startsWith('Q')) {
    meta = meta->superClass();
  }
  return QString::fromLatin1(meta->className());
}

QString Colours(const QWidget& widget) {
  // A widget's palette answers for its current state, so a disabled control gives its disabled
  // colours.
  const QPalette& p = widget.palette();
  return QStringLiteral("base %1 button %2 window %3 text %4")
      .arg(p.color(QPalette::Base).name(), p.color(QPalette::Button).name(),
           p.color(QPalette::Window).name(), p.color(QPalette::Text).name());
}

QString Texts(const QWidget& widget) {
  QStringList out;
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    // Alignments are written as the number of their flags: left (0x1) with top (0x20) gives 33.
    out << QStringLiteral("text '%1' align %2").arg(label->text()).arg(label->alignment());
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    out << QStringLiteral("text '%1' checked %2").arg(button->text()).arg(button->isChecked());
    if (const auto* push = qobject_cast<const QPushButton*>(&widget)) {
      out << QStringLiteral("default %1 autodefault %2")
                 .arg(push->isDefault())
                 .arg(push->autoDefault());
    }
  } else if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) {
    out << QStringLiteral("text '%1' align %2 readonly %3")
               .arg(box->text())
               .arg(box->alignment())
               .arg(box->isReadOnly());
  } else if (const auto* list = qobject_cast<const QComboBox*>(&widget)) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
    // Entries are joined by '|', as in '0|1|2'; an empty list gives current -1.
    out << QStringLiteral("current %1 entries '%2' editable %3")
               .arg(list->currentIndex())
               .arg(entries.join(QLatin1Char('|')))
               .arg(list->isEditable());
  } else if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
    out << QStringLiteral("title '%1'").arg(frame->title());
  }
  return out.join(QLatin1Char(' '));
}

void Describe(QTextStream& out, const QWidget& widget, const QWidget& window, int depth) {
  // Mapped to the window, not the parent: a label at 8,16 in a frame at 8,8 is written as 16,24.
  // mapTo needs `window` to be an ancestor or the widget itself, which the recursion from
  // DumpFrame ensures.
  const QRect place(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  out << QString(depth * 2, QLatin1Char(' ')) << DrawnClass(widget) << ' ' << place.x() << ','
      << place.y() << ' ' << place.width() << 'x' << place.height() << " font '"
      << widget.font().toString() << "' " << widget.fontInfo().family() << " enabled "
      << widget.isEnabled() << " focus " << widget.hasFocus() << ' ' << Colours(widget) << ' '
      << Texts(widget) << '\n';
  // Children come in stacking order, which is creation order unless one is raised or lowered, so
  // the order of the lines depends on it.
  for (const QObject* child : widget.children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    // A child that is a window of its own is left out with its whole subtree. isVisibleTo also
    // holds before the window itself is shown.
    if (w != nullptr && !w->isWindow() && w->isVisibleTo(&window)) {
      Describe(out, *w, window, depth + 1);
    }
  }
}

}  // namespace

bool DumpFrame(QWidget& window, const QString& path) {
  QFile file(path + QStringLiteral(".txt"));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream out(&file);
  out << "title '" << window.windowTitle() << "' style " << window.style()->name() << " size "
      << window.width() << 'x' << window.height() << '\n';
  Describe(out, window, window, 0);
  // The stream buffers its text, so a failed write may show in file.error() only after this flush.
  out.flush();
  return file.error() == QFile::NoError && window.grab().save(path + QStringLiteral(".png"));
}

}  // namespace kerrow::bench
