// The window's canvas.
#include "ui/panel_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

namespace vz {

// Kerning is turned off before the metrics are taken. Only codes 32 to 126 get an advance; the
// other entries stay 0, but TextWidth never reads them because it maps those codes to '?'.
PanelCanvas::PanelCanvas(const QFont& font) : font_(font) {
  font_.setKerning(false);
  const QFontMetrics metrics(font_);
  for (int c = ' '; c < 127; ++c) advances_[c] = metrics.horizontalAdvance(QChar(c));
}

// The pixel buffer is sized in device pixels and tagged with the ratio. For example, 400x300 at
// ratio 2 gives an 800x600 image, and Size still returns 400x300. The old content is discarded.
void PanelCanvas::Resize(QSize size, qreal devicePixelRatio) {
  std::lock_guard lock(mutex_);
  QImage image(size * devicePixelRatio, QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(buttonFace_);
  image_ = std::move(image);
}

// Nothing is repainted here; the new colours apply to the next erase or drawing.
void PanelCanvas::SetColors(QColor windowText, QColor buttonFace) {
  std::lock_guard lock(mutex_);
  windowText_ = windowText;
  buttonFace_ = buttonFace;
}

QColor PanelCanvas::WindowText() const {
  std::lock_guard lock(mutex_);
  return windowText_;
}

QColor PanelCanvas::ButtonFace() const {
  std::lock_guard lock(mutex_);
  return buttonFace_;
}

QSize PanelCanvas::Size() const {
  std::lock_guard lock(mutex_);
  return image_.deviceIndependentSize().toSize();
}

// The fill erases only the region because the painter is clipped to it. The paint state is set
// even when no image exists yet.
void PanelCanvas::BeginPaint(const QRegion& region) {
  std::lock_guard lock(mutex_);
  if (!image_.isNull()) {
    QPainter painter(&image_);
    painter.setClipRegion(region);
    painter.fillRect(image_.rect(), buttonFace_);
  }
  painting_ = true;
  clip_ = region;
}

void PanelCanvas::EndPaint() {
  std::lock_guard lock(mutex_);
  painting_ = false;
  clip_ = QRegion();
}

// Callers already hold mutex_, so this must not lock it again: the mutex is not recursive.
void PanelCanvas::Clip(QPainter& painter) const {
  if (painting_) painter.setClipRegion(clip_);
}

QRect PanelCanvas::DrawText(int x, int y, const QString& text, const QRect& within) {
  std::lock_guard lock(mutex_);
  const QFontMetrics metrics(font_);
  // The box's top edge is y; the baseline is placed at y plus the ascent below. The box is
  // returned even when nothing is drawn.
  QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
  if (within.isValid()) box &= within;
  if (image_.isNull() || box.isEmpty()) return box;
  QPainter painter(&image_);
  Clip(painter);
  painter.setClipRect(box, Qt::IntersectClip);
  // An opaque background, so a shorter text covers a longer one.
  painter.fillRect(box, buttonFace_);
  painter.setFont(font_);
  painter.setPen(windowText_);
  painter.drawText(x, y + metrics.ascent(), text);
  return box;
}

QRect PanelCanvas::Fill(const QRect& rect, QColor color) {
  std::lock_guard lock(mutex_);
  if (image_.isNull()) return rect;
  QPainter painter(&image_);
  Clip(painter);
  painter.fillRect(rect, color);
  return rect;
}

QRect PanelCanvas::Line(QPoint from, QPoint to, QColor color) {
  std::lock_guard lock(mutex_);
  if (from == to) return {};
  // A line of a pen path stops one pixel short of its end, where the next
  // one starts.
  const int dx = to.x() - from.x(), dy = to.y() - from.y();
  // Steps back one pixel along the longer axis. For example, (10,5) to (20,5) ends at (19,5), and
  // (5,5) to (5,1) ends at (5,2).
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const QPoint last =
      to - QPoint(alongX ? (dx > 0) - (dx < 0) : 0, alongX ? 0 : (dy > 0) - (dy < 0));
  const QRect changed = QRect(from, last).normalized();
  if (image_.isNull()) return changed;
  QPainter painter(&image_);
  Clip(painter);
  // Axis-aligned lines are filled as exact rectangles; diagonal ones use a cosmetic one-pixel pen.
  if (dx == 0 || dy == 0) {
    painter.fillRect(changed, color);
  } else {
    painter.setPen(QPen(color, 0));
    painter.drawLine(from, last);
  }
  return changed;
}

int PanelCanvas::TextWidth(const std::string& utf8) const {
  // No lock: the table is written once, before any other thread can see
  // the canvas.
  int width = 0;
  for (const char byte : utf8) {
    const auto c = static_cast<unsigned char>(byte);
    // A multibyte character counts once: its lead byte is 0xC0 or above, so it is measured as '?'.
    // For example, C3 A9 is counted as one '?'.
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte of a wider character
    width += advances_[c >= ' ' && c < 127 ? c : '?'];
  }
  return width;
}

void PanelCanvas::PaintOn(QPainter& painter, const QRect& exposed) const {
  std::lock_guard lock(mutex_);
  // The source rectangle is scaled by the ratio because the image is in device pixels while
  // `exposed` is in logical ones.
  if (!image_.isNull())
    painter.drawImage(exposed, image_,
                      QRectF(exposed.topLeft() * image_.devicePixelRatio(),
                             exposed.size() * image_.devicePixelRatio()));
}

QImage PanelCanvas::Image() const {
  std::lock_guard lock(mutex_);
  // copy() gives the caller its own pixel data, taken under the lock.
  return image_.copy();
}

}  // namespace vz
