// The window's canvas: an image of the client area in client coordinates,
// on which the information panel, the slider labels and values and the
// coder trace are drawn. The client area shows the image; child controls
// lie above it.
//
// Only the UI thread draws (the window services carry the workers' drawing
// there): a thread that ever painted or measured text with Qt keeps Qt's
// per-thread font state, whose clean-up at thread exit can run after the
// application is gone. The colours and text widths may be read from any
// thread; text widths come from a table of advances taken from the panel
// font, with kerning off so that they add up exactly.
//
// While a paint runs (between BeginPaint and EndPaint) drawing is clipped
// to the region being repainted, as a paint is.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <mutex>
#include <string>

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

  // Each returns the rectangle it changed, in client coordinates. A text is
  // cut at the edges of `within` when that is given.
  QRect DrawText(int x, int y, const QString& text, const QRect& within = QRect());
  QRect Fill(const QRect& rect, QColor color);
  QRect Line(QPoint from, QPoint to, QColor color);  // `to` itself is not drawn
  // Any thread. Exact for printable ASCII; any other character counts as
  // wide as '?'.
  int TextWidth(const std::string& utf8) const;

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
  int advances_[128] = {};
  bool painting_ = false;
  QRegion clip_;
};

}  // namespace vz
