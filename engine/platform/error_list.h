#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "platform/counted_ref.h"
#include "platform/data_string.h"
#include "platform/interface.h"

namespace uft {
struct StructDescriptor;
}

namespace dp {

// The problems a document met, as error strings: a severity letter ("F"
// fatal, "E" error, "W" warning, "M" message), the area and name in capitals
// joined by "_", a blank, then context words. Each distinct string is kept
// once, in the order it was first added; the severities F, E and W are
// counted. Reference counted: a new list has count 0 and its creator takes
// the first reference.
class ErrorList : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceErrorList; }

  virtual void addRef() = 0;
  // Deletes the list when the count falls to 0.
  virtual void release() = 0;
  [[nodiscard]] virtual uint32_t count() = 0;
  // The string at an index (insertion order); the null string past the end.
  [[nodiscard]] virtual String item(uint32_t index) = 0;
  [[nodiscard]] virtual bool hasFatal() = 0;
  [[nodiscard]] virtual bool hasErrors() = 0;
  [[nodiscard]] virtual bool hasWarnings() = 0;
  // Forgets every string.
  virtual void clear() = 0;
};

}  // namespace dp

// One list of error strings.
class ErrorList final : public dp::Counted<dp::ErrorList> {
 public:
  ErrorList();
  ~ErrorList() override;
  ErrorList(const ErrorList&) = delete;
  ErrorList& operator=(const ErrorList&) = delete;

  // Stores a string (not null); true when it was new, false when it was
  // already there (nothing changes then).
  bool addError(const dp::String& code);
  // The same for a foundation string value; false for anything else.
  bool addErrorValue(const uft::Value& code);

  [[nodiscard]] uint32_t count() override;
  [[nodiscard]] dp::String item(uint32_t index) override;
  [[nodiscard]] bool hasFatal() override { return m_fatals != 0; }
  [[nodiscard]] bool hasErrors() override { return m_errors != 0; }
  [[nodiscard]] bool hasWarnings() override { return m_warnings != 0; }
  void clear() override;

 private:
  int32_t m_warnings = 0;
  int32_t m_errors = 0;
  int32_t m_fatals = 0;
  uft::Value m_codes;  // Dict: each stored atom -> null (finds duplicates)
  uft::Value m_order;  // Vector of the stored atoms in insertion order
};

// A main list plus further lists, read as one: counts add up, items come
// list by list, the severity tests ask every list. Each list is held by an
// "ErrorListWrapper" value, which the caller of addList keeps to name it.
class ErrorListGroup final : public dp::Counted<dp::ErrorList> {
 public:
  ErrorListGroup();
  ~ErrorListGroup() override;
  ErrorListGroup(const ErrorListGroup&) = delete;
  ErrorListGroup& operator=(const ErrorListGroup&) = delete;

  // Adds to the main list (see ErrorList::addError).
  bool addError(const dp::String& code);
  // Appends a list (may be null: an empty list); returns its new wrapper.
  [[nodiscard]] uft::Value addList(dp::ErrorList* list);
  // Removes the first wrapper that is the same value; nothing when absent.
  void removeList(const uft::Value& wrapper);
  // The wrapper holds a new ErrorList with the same strings instead of its
  // list: a snapshot that no longer follows the old list.
  void copyList(const uft::Value& wrapper);
  // The wrapper holds `list` (one reference) instead of its old list.
  void replaceList(const uft::Value& wrapper, dp::ErrorList* list);

  [[nodiscard]] uint32_t count() override;
  [[nodiscard]] dp::String item(uint32_t index) override;
  [[nodiscard]] bool hasFatal() override;
  [[nodiscard]] bool hasErrors() override;
  [[nodiscard]] bool hasWarnings() override;
  // Clears every list, the main one included; the lists stay in the group.
  void clear() override;

 private:
  // True as soon as one list answers true.
  bool anyList(bool (dp::ErrorList::*test)());

  ::ErrorList* m_main;  // one reference held
  uft::Value m_lists;  // Vector of ErrorListWrapper values; the first wraps m_main
};

// The "ErrorListWrapper" struct value: one counted reference to a list
// (possibly null). Its string form is the empty string.
class ErrorListWrapper {
 public:
  // A new wrapper holding the list (one reference added when not null).
  [[nodiscard]] static uft::Value create(dp::ErrorList* list);
  // The list a wrapper holds (no reference added); null for a wrapper of no
  // list or a value that is not a wrapper.
  [[nodiscard]] static dp::ErrorList* list(const uft::Value& wrapper);
  // The wrapper takes a reference to `list` and drops its old one.
  static void setList(const uft::Value& wrapper, dp::ErrorList* list);
  static const uft::StructDescriptor* descriptor();
};
