/*
 * Answers ruby questions about stacked elements from one flags word per frame. The predicates and
 * rubyAnnotationFlags all go through rubyRole, which reads the properties the first time, stores
 * the word in the frame and then reuses it. Only isRubyContainer and rubyAnnotationFlags ask for
 * the container view, in which an element without a role takes over its parent's word; that copy
 * is stored as well, so later questions about the frame see it.
 */
#include "layout/ruby_roles.h"

#include "foundation/predefined_atoms.h"
#include "layout/element_stack.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// The ruby role (low 4 bits) and fields of the frame at level (-1: the
// top), computed once; with container, an element without a role takes
// its ruby container parent's flags.
uint32_t rubyRole(ElementStack& elements, bool container, int32_t level = -1) {
  if (level < 0) level = elements.depth();
  ElementFrame& f = elements.frame(level);
  // Low 16 bits of 0xffff mean not computed yet; a computed word never looks like that, since its
  // role is at most 4. Bit 0x10000 is no part of the computation and is kept.
  if ((f.rubyFlags & 0xffff) == 0xffff) {
    f.rubyFlags &= 0x10000;
    const uft::AtomIndex display = keyword(elements.getPropertyAtLevel(level, config(kDisplayOrdinal)));
    const uint32_t role = display == atoms::k_annotation_ruby               ? 1
                          : display == atoms::k_annotation_ruby_base        ? 2
                          : display == atoms::k_annotation_ruby_text        ? 3
                          : display == atoms::k_annotation_ruby_parenthesis ? 4
                                                                            : 0;
    f.rubyFlags |= role;
    if (role == 1) {
      // The container's properties go into separate bits: 0x10 for any position but under, 0x1e0
      // for the alignment, 0xe00 for the overhang.
      if (keyword(elements.getPropertyAtLevel(level, config(kRubyPositionOrdinal))) != atoms::k_under)
        f.rubyFlags |= 0x10;
      switch (keyword(elements.getPropertyAtLevel(level, config(kRubyAlignOrdinal)))) {
        case atoms::k_start:
        case atoms::k_left:
          f.rubyFlags |= 64;
          break;
        case atoms::k_center:
          f.rubyFlags |= 96;
          break;
        case atoms::k_end:
        case atoms::k_right:
          f.rubyFlags |= 128;
          break;
        case atoms::k_distribute_letter:
          f.rubyFlags |= 160;
          break;
        case atoms::k_distribute_space:
          f.rubyFlags |= 192;
          break;
        case atoms::k_line_edge:
          f.rubyFlags |= 224;
          break;
        default:
          f.rubyFlags |= 32;
          break;
      }
      f.rubyFlags |=
          keyword(elements.getPropertyAtLevel(level, config(kRubyOverhangOrdinal))) == atoms::k_auto ? 512 : 1024;
    }
  }
  if (container && (f.rubyFlags & 0xf) == 0 && level > 0) {
    ElementFrame& parent = elements.frame(level - 1);
    // The parent's word is not computed from here: only a parent already known as a container
    // passes it on. The copy has role 1, so a child of this element can inherit in turn.
    if ((parent.rubyFlags & 0xffff) != 0xffff && (parent.rubyFlags & 0xf) == 1) f.rubyFlags = parent.rubyFlags;
  }
  return f.rubyFlags;
}

}  // namespace

bool isRubyContainer(ElementStack& elements, int32_t level) { return (rubyRole(elements, true, level) & 0xf) == 1; }

bool isRubyBase(ElementStack& elements, int32_t level) { return (rubyRole(elements, false, level) & 0xf) == 2; }

bool isRubyText(ElementStack& elements) { return (rubyRole(elements, false) & 0xf) == 3; }

bool isRubyParenthesis(ElementStack& elements) { return (rubyRole(elements, false) & 0xf) == 4; }

int32_t rubyAnnotationFlags(ElementStack& elements) {
  const uint32_t flags = rubyRole(elements, true);
  switch (flags & 0xf) {
    case 1: {
      // Alignment 32 to 224 in steps of 32 gives 4864 to 7936 in steps of 512.
      const int32_t align = static_cast<int32_t>(flags & 0x1e0);
      // Centre alignment (96), an overhang other than auto and a position other than under give
      // 4864 + 2 * 512 = 5888, plus 4096, less 256, so 9728.
      int32_t word = 4864 + (align / 32 - 1) * 512;
      if ((flags & 0xe00) == 1024) word += 4096;
      if ((flags & 0x10) != 0) word -= 256;
      return word;
    }
    case 3:
      return static_cast<int32_t>(flags & 0x10000);
    default:
      return 0;
  }
}

}  // namespace layout
