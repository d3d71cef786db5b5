#pragma once
// The windows one module shares among all its map views: the layers editor,
// the find window and the state selector. The first control makes them through
// the installed factory, every control attaches to them, and the last one to go
// destroys them. Until an editor library installs its factory the set holds no
// windows: nothing is shown and every visibility reads false.
#include <functional>
#include <memory>

class TMapComm;
class TMapPage;
class TTovVelmora;

class TSharedWindows {
 public:
  virtual ~TSharedWindows() = default;

  virtual bool LayersEditVisible() const { return false; }
  virtual void SetLayersEditVisible(bool) {}
  virtual bool FindVisible() const { return false; }
  // Both coordinates negative: centred on the screen.
  virtual void ShowFind(TMapPage*, int /*x*/, int /*y*/) {}
  virtual void SetFindPage(TMapPage*) {}
  // Screen coordinates.
  virtual void ShowStateSelector(TMapComm*, int /*x*/, int /*y*/) {}
  // The same for a line of `opener`'s map, which repaints when a state is
  // chosen.
  virtual void ShowStateSelector(TTovVelmora* /*opener*/, TMapComm* line, int x, int y) {
    ShowStateSelector(line, x, y);
  }

  // A new control points the windows' events at itself (the layers editor's
  // visibility changes at LayersVisibleChange, the find window's focus at
  // OnFindFocused); a control going away empties those that point at it.
  virtual void Attach(TTovVelmora*) {}
  virtual void Detach(TTovVelmora*) {}
};

using SharedWindowsFactory = std::function<std::unique_ptr<TSharedWindows>()>;

// Takes effect when the next first control is constructed; null restores the
// empty set.
void SetSharedWindowsFactory(SharedWindowsFactory factory);

namespace shared_windows {

// Called by every control's constructor and destructor.
TSharedWindows& Acquire(TTovVelmora* control);
void Release(TTovVelmora* control);

// The set while any control lives, else null.
TSharedWindows* Current();

}  // namespace shared_windows
