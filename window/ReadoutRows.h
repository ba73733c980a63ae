#pragma once

#include <QObject>
#include <QSize>
#include <memory>
#include <vector>

class QGridLayout;
class QWidget;

namespace lumiwand::qt {

class LayoutDensity;

// The readouts with their labels, laid out in as few rows as the window's screen has room for:
// one row where it can, two rows of two where a large font or a 2x scale on a small screen would
// make the window wider than the screen. The window never gets narrower than its content (its
// minimum size comes from the layouts), so without this the readouts would hang off the screen.
// Where even that leaves the window larger than the screen (a 640 x 400 screen), the window's
// layouts also go compact (LayoutDensity), tried after both roomy arrangements.
class ReadoutRows : public QObject {
 public:
  // Takes over `box`'s layout, whose widgets are label and field pairs, in order; lays them out
  // for the screen `window` is on, and again as it shows and whenever it moves to another
  // screen.
  // The layouts under `compactable`, when given, go compact where the window is larger than
  // its screen in both arrangements.
  ReadoutRows(QWidget& window, QWidget& box, QWidget* compactable = nullptr);
  ~ReadoutRows() override;
  ReadoutRows(const ReadoutRows&) = delete;
  ReadoutRows& operator=(const ReadoutRows&) = delete;

  int pairsPerRow() const { return pairsPerRow_; }
  bool compact() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  void arrange(int pairsPerRow);

  QWidget& window_;
  QWidget& box_;
  std::unique_ptr<LayoutDensity> density_;
  QGridLayout* grid_;
  std::vector<QWidget*> widgets_;
  int pairsPerRow_ = 0;
};

// Of the window's minimum sizes in each arrangement, roomiest first, the first that fits into
// `room`; when none does, the shortest of those no wider than `room`; the last, the most
// compact, when none is.
std::size_t firstThatFits(const std::vector<QSize>& sizes, const QSize& room);

}  // namespace lumiwand::qt
