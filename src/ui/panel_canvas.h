// The window's canvas: an image of the client area in client coordinates,
// on which the UI thread and the workers draw the information panel, the
// slider labels and values and the coder trace, each under one lock. The
// client area shows the image; child controls lie above it.
//
// While the UI thread paints (between BeginPaint and EndPaint) its own
// drawing is clipped to the region being repainted, as a paint is; workers
// draw unclipped at any time, as they always could.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <mutex>
#include <thread>

class QPainter;

namespace vz {

class PanelCanvas {
 public:
  explicit PanelCanvas(const QFont& font);

  // UI thread: a new, erased image of `size` logical pixels.
  void Resize(QSize size, qreal devicePixelRatio);
  void SetColors(QColor windowText, QColor buttonFace);
  QColor WindowText() const;
  QColor ButtonFace() const;
  QSize Size() const;

  void BeginPaint(const QRegion& region);  // erases the region, then clips the UI thread to it
  void EndPaint();

  // Each returns the rectangle it changed, in client coordinates.
  QRect DrawText(int x, int y, const QString& text);
  QRect Fill(const QRect& rect, QColor color);
  QRect Line(QPoint from, QPoint to, QColor color);  // `to` itself is not drawn
  int TextWidth(const QString& text) const;

  // Shows the part of the image inside `exposed` on `painter`.
  void PaintOn(QPainter& painter, const QRect& exposed) const;
  // A copy of the image, for tests and screenshots.
  QImage Image() const;

 private:
  void Clip(QPainter& painter) const;

  mutable std::mutex mutex_;
  QImage image_;
  QFont font_;
  QColor windowText_, buttonFace_;
  bool painting_ = false;
  std::thread::id painter_;
  QRegion clip_;
};

}  // namespace vz
