// The browser's controls on Qt: the list (890) and the path fields (891 to
// 894). They hand their presses, double-clicks and Enter keys to the
// browser's procedures before, or instead of, handling them as usual.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <string>
#include <vector>

namespace vz {

class WindowHost;

class BrowseListWidget : public QListWidget {
 public:
  BrowseListWidget(WindowHost* host, QWidget* parent);

  // Lists `entries` in columns as wide as the widest of them, so that every
  // name is shown whole.
  void SetEntries(const std::vector<std::string>& entries);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  WindowHost* host_;
};

class PathFieldWidget : public QLineEdit {
 public:
  PathFieldWidget(WindowHost* host, int id, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  WindowHost* host_;
  int id_;
};

}  // namespace vz
