#pragma once

namespace tarn {

// Asked by a document host, while a search runs, whether the search may go
// on. The text natives implement it over the Java engine object.
class SearchCancelCallback {
 public:
  virtual ~SearchCancelCallback() = default;
  // True to go on, false to stop the search.
  [[nodiscard]] virtual bool canContinue() = 0;
};

}  // namespace tarn
