/*
 * Sums glue into a natural length and three linked lists that tell how the length changes with a
 * level. A segment spans `length` units of level and spreads `increment` evenly over them;
 * unbounded glue takes over where stretch runs out. addGlue, add and subtract edit the lists
 * through addRamp, resolve and evaluate walk them to find the level for a target, and lengthAt and
 * GlueResolution::share turn a level back into lengths. Unbounded glue is kept for one priority at
 * a time, the lowest number winning and INT_MAX meaning none.
 */
#include "text/glue_accumulator.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace mtext::cts {
namespace {

constexpr float kTooLong = 3.4028235e38f;

// Null when the allocation fails; nothing is recorded here because the callers report different
// codes.
GlueSegment* newSegment(Client* client, float length, float increment) {
  auto* s = static_cast<GlueSegment*>(client->allocate(client, sizeof(GlueSegment)));
  if (s != nullptr) *s = {length, increment, nullptr};
  return s;
}

void releaseList(Client* client, GlueSegment* list) {
  while (list != nullptr) {
    GlueSegment* next = list->next;
    client->release(client, list);
    list = next;
  }
}

// Splits s after `at` of its length, the increment in proportion; false
// after kGlueSplitFailed (s stays whole).
bool split(GlueAccumulator* a, GlueSegment* s, float at) {
  // The rest is allocated before s changes, which is what keeps s whole on failure. Needs 0 < at <
  // s->length. Splitting (length 2, increment 6) at 0.5 gives (0.5, 1.5) and (1.5, 4.5).
  GlueSegment* rest = newSegment(a->client, s->length - at, 0.0f);
  if (rest == nullptr) {
    setError(&a->m_status, kGlueSplitFailed);
    return false;
  }
  float first = s->increment * at / s->length;
  rest->increment = s->increment - first;
  rest->next = s->next;
  s->length = at;
  s->increment = first;
  s->next = rest;
  return true;
}

float sumIncrements(const GlueSegment* s) {
  float sum = 0.0f;
  for (; s != nullptr; s = s->next) sum += s->increment;
  return sum;
}

// Value of the function of a list at level t (t >= 0), whole segments up to
// t and a proportional part of the one holding it; beyond the list the
// function rises with tailSlope.
float functionAt(const GlueSegment* s, float t, float tailSlope) {
  float value = 0.0f;
  float position = 0.0f;
  // With segments (1, 0) and (1, 6), level 1.5 passes the first and takes half of the second: 0 +
  // 6 x 0.5 / 1 = 3.
  for (; s != nullptr; s = s->next) {
    if (t <= position) return value;
    if (t < position + s->length) return value + s->increment * (t - position) / s->length;
    value += s->increment;
    position += s->length;
  }
  return t > position ? value + (t - position) * tailSlope : value;
}

// Walks segments as resolve does, using up `need`; returns the remaining
// need and moves *level. With skipOdd, segments whose starting level plus
// 0.5 has an odd integer part are crossed without use.
float walkSegments(const GlueSegment* s, float need, float* level, bool skipOdd) {
  float position = 0.0f;
  // Segments without increment use up no need but still move the level. As need is above 0 inside
  // the loop, the last branch divides only by a positive increment.
  for (; s != nullptr && need != 0.0f; s = s->next) {
    // A segment starting at level 1 gives floor(1.5) = 1 and is skipped; one starting at level 2
    // gives 2 and is used.
    bool skip = skipOdd && (static_cast<int64_t>(std::floor(position + 0.5f)) & 1) != 0;
    position += s->length;
    if (skip) {
      *level += s->length;
    } else if (s->increment <= need) {
      *level += s->length;
      need -= s->increment;
    } else {
      *level += need * s->length / s->increment;
      need = 0.0f;
    }
  }
  return need;
}

bool skipsOddLevels(const Client* client) {
  return client->query != nullptr &&
         client->query(const_cast<Client*>(client), 0) == 1;
}

struct Walk {
  float reached;
  GlueResolution resolution;
};

// The walk of resolve; skipOdd applies to the stretch and shrink segments.
Walk walkTo(const GlueAccumulator* a, float target, bool skipOdd) {
  Walk w{target, {a->client, 0.0f, INT_MAX, 0.0f, 0.0f, a->weight}};
  float need = target - a->natural;
  if (need == 0.0f) return w;
  if (need < 0.0f) {
    float shrinkLevel = 0.0f;
    need = walkSegments(a->shrink, a->natural - target, &shrinkLevel, skipOdd);
    w.resolution.level = -shrinkLevel;
    // What the shrink could not take up is added back: with natural 10, a total shrink of 4 and
    // target 5, need ends at 1 and the walk reaches 6.
    w.reached = target + need;
    return w;
  }
  need = walkSegments(a->stretch, need, &w.resolution.level, skipOdd);
  // Unbounded glue is touched only after all stretch is used. Until then the resolution's priority
  // stays INT_MAX, which keeps lengthAt from adding an unbounded part.
  if (need > 0.0f && a->priority != INT_MAX) {
    w.resolution.priority = a->priority;
    for (const GlueSegment* s = a->unbounded; s != nullptr && need > 0.0f; s = s->next) {
      if (s->increment <= need) {
        w.resolution.unboundedLevel += s->length;
        // This stays unboundedLevel times the weight, which can differ from the length gained,
        // because share divides it by the weight to get the level back.
        w.resolution.unboundedLength += s->length * a->weight;
        need -= s->increment;
      } else {
        w.resolution.unboundedLevel += need * s->length / s->increment;
        w.resolution.unboundedLength += need * a->weight * s->length / s->increment;
        need = 0.0f;
      }
    }
    // Beyond the segments the unbounded glue rises with its weight; glue of
    // zero weight cannot take up the rest.
    if (need > 0.0f && a->weight > 0.0f) {
      w.resolution.unboundedLevel += need / a->weight;
      w.resolution.unboundedLength += need;
      need = 0.0f;
    }
  }
  w.reached = target - need;
  return w;
}

// Merges list `other` into *list with each increment times sign.
void mergeRamps(GlueAccumulator* a, GlueSegment** list, const GlueSegment* other, float sign,
                float tailSlope) {
  float position = 0.0f;
  for (; other != nullptr; other = other->next) {
    *list = GlueAccumulator::addRamp(a, *list, 0.0f, tailSlope, position,
                                     position + other->length, sign * other->increment);
    position += other->length;
  }
}

// The unbounded part of add (sign 1) and subtract (sign -1) for equal priorities.
void mergeUnbounded(GlueAccumulator* a, const GlueAccumulator* b, float sign) {
  float bEnd = 0.0f;
  float position = 0.0f;
  for (const GlueSegment* s = b->unbounded; s != nullptr; s = s->next) {
    a->unbounded = GlueAccumulator::addRamp(a, a->unbounded, 0.0f, a->weight, position,
                                            position + s->length, sign * s->increment);
    position += s->length;
  }
  bEnd = position;
  position = 0.0f;
  // Beyond its own segments b rises with its weight, so the segments of a from bEnd on take on
  // that slope as well. The ramps above end at bEnd and split a there, so unless a split failed no
  // segment straddles it.
  for (GlueSegment* s = a->unbounded; s != nullptr; s = s->next) {
    if (position >= bEnd) s->increment += sign * s->length * b->weight;
    position += s->length;
  }
  // Changed last, since the ramps above extend the list of a with the old weight as its tail
  // slope.
  a->weight += sign * b->weight;
}

}  // namespace

GlueAccumulator* GlueAccumulator::create(Client* client, int32_t* status) {
  auto* a = static_cast<GlueAccumulator*>(client->allocate(client, sizeof(GlueAccumulator)));
  if (a == nullptr) {
    setError(status, kGlueAccumulatorFailed);
    return nullptr;
  }
  *a = {client, 0, 0.0f, nullptr, nullptr, INT_MAX, nullptr, 0.0f};
  return a;
}

void GlueAccumulator::destroy(GlueAccumulator* a) {
  if (a == nullptr) return;
  freeze(a);
  a->client->release(a->client, a);
}

GlueAccumulator* GlueAccumulator::clone(GlueAccumulator* source) {
  // With no copy yet to hold it, a failure to allocate the object is recorded in the source;
  // segment failures go to the copy's own status.
  GlueAccumulator* a = create(source->client, &source->m_status);
  if (a == nullptr) return nullptr;
  return assign(a, source);
}

GlueAccumulator* GlueAccumulator::assign(GlueAccumulator* target, GlueAccumulator* source) {
  if (target == nullptr) return clone(source);
  if (target == source) return target;
  // The client and the status of the target stay its own, so an error recorded in the source is
  // not carried over.
  target->natural = source->natural;
  target->stretch = assignGlueSegments(target->client, &target->m_status, target->stretch,
                                       source->stretch);
  target->shrink =
      assignGlueSegments(target->client, &target->m_status, target->shrink, source->shrink);
  target->unbounded = assignGlueSegments(target->client, &target->m_status, target->unbounded,
                                         source->unbounded);
  target->priority = source->priority;
  target->weight = source->weight;
  return target;
}

// Keeps the natural length and the status, so what remains is a rigid length. destroy relies on it
// to free the lists.
void GlueAccumulator::freeze(GlueAccumulator* a) {
  releaseList(a->client, a->stretch);
  releaseList(a->client, a->shrink);
  releaseList(a->client, a->unbounded);
  a->stretch = a->shrink = a->unbounded = nullptr;
  a->priority = INT_MAX;
  a->weight = 0.0f;
}

void GlueAccumulator::reset(GlueAccumulator* a) {
  freeze(a);
  a->natural = 0.0f;
}

// Spreads amount evenly over levels low to high (high > low) of a list whose first segment begins
// at start. Levels past the end get new segments that also rise by tailSlope per level. The caller
// must store the returned head, as an empty list gets a new one. On an empty list with tailSlope
// 0, a ramp from 1 to 2 with amount 5 gives the segments (1, 0) and (1, 5).
GlueSegment* GlueAccumulator::addRamp(GlueAccumulator* a, GlueSegment* head, float start,
                                      float tailSlope, float low, float high, float amount) {
  GlueSegment** link = &head;
  float position = start;
  for (;;) {
    GlueSegment* s = *link;
    if (s == nullptr) {
      if (position < low) {
        GlueSegment* gap = newSegment(a->client, low - position, tailSlope * (low - position));
        if (gap == nullptr) {
          setError(&a->m_status, kGlueGapFailed);
          return head;
        }
        *link = gap;
        link = &gap->next;
      }
      GlueSegment* ramp = newSegment(a->client, high - low, (high - low) * tailSlope + amount);
      if (ramp == nullptr) {
        setError(&a->m_status, kGlueRampFailed);
        return head;
      }
      *link = ramp;
      return head;
    }
    float end = position + s->length;
    if (end <= low) {
      position = end;
      link = &s->next;
      continue;
    }
    if (position < low) {
      // The first part stays before the ramp; a failed split leaves s whole
      // before it.
      if (!split(a, s, low - position)) {
        position = end;
      } else {
        position = low;
      }
      link = &s->next;
      continue;
    }
    if (high == end) {
      s->increment += amount;
      return head;
    }
    // The ramp runs past s, so s takes its proportional part and the rest continues at the next
    // segment. For amount 6 over levels 0 to 2 and a segment of length 1, the part is 6 x 1 / 2 =
    // 3, leaving 3 for levels 1 to 2.
    if (high > end) {
      float part = amount * s->length / (high - low);
      s->increment += part;
      amount -= part;
      low += s->length;
      position = end;
      link = &s->next;
      continue;
    }
    // The ramp ends inside s, which is cut there so that only the levels below high rise. If the
    // split fails, s takes the amount over its whole length and the sum of the increments is still
    // right.
    if (high - position > 0.0f) split(a, s, high - position);
    s->increment += amount;
    return head;
  }
}

void GlueAccumulator::addGlue(GlueAccumulator* a, const GlueSpec* spec, float scale) {
  if (spec == nullptr) return;
  a->natural += scale * spec->natural;
  if (spec->priority != -1) {
    // A lower number outranks the unbounded glue gathered so far, which is dropped. Glue with a
    // higher number than the current one adds no unbounded part.
    if (spec->priority < a->priority) {
      releaseList(a->client, a->unbounded);
      a->unbounded = nullptr;
      a->weight = 0.0f;
      a->priority = spec->priority;
    }
    if (spec->priority == a->priority) {
      // The new glue rises by scale per level from level 0, so existing segments gain that slope
      // here and the tail gains it through the weight.
      for (GlueSegment* s = a->unbounded; s != nullptr; s = s->next) {
        s->increment += scale * s->length;
      }
      a->weight += scale;
    }
  }
  if (spec->maximum != spec->natural) {
    // Glue of stretch level n gives its stretch evenly between levels n and n + 1, so glue of
    // lower levels is used up first.
    float low = static_cast<float>(spec->stretchLevel);
    a->stretch = addRamp(a, a->stretch, 0.0f, 0.0f, low, low + 1.0f,
                         (spec->maximum - spec->natural) * scale);
  }
  if (spec->minimum != spec->natural) {
    float low = static_cast<float>(spec->shrinkLevel);
    a->shrink = addRamp(a, a->shrink, 0.0f, 0.0f, low, low + 1.0f,
                        (spec->natural - spec->minimum) * scale);
  }
}

float GlueAccumulator::minimumLength(const GlueAccumulator* a) {
  return a->natural - sumIncrements(a->shrink);
}

float GlueAccumulator::maximumLength(const GlueAccumulator* a) {
  return a->natural + sumIncrements(a->stretch);
}

int32_t GlueAccumulator::firstStretchLevel(const GlueAccumulator* a) {
  const GlueSegment* s = a->stretch;
  if (s == nullptr || s->increment != 0.0f) return 0;
  float sum = 0.0f;
  // Leading segments without increment form the gap before the first stretch: lengths 1 and 1.5
  // sum to 2.5 and give level 2. A list without any increment gives 0.
  for (; s != nullptr && s->increment == 0.0f; s = s->next) sum += s->length;
  if (s == nullptr) return 0;
  int32_t whole = 0;
  while (sum >= 1.0f && whole < INT_MAX) {
    sum -= 1.0f;
    ++whole;
  }
  return whole;
}

float GlueAccumulator::resolve(const GlueAccumulator* a, float target, GlueResolution* out) {
  // Unlike canFit and evaluate, this ignores the client's choice to skip odd levels, so it can
  // reach a target that those two report as out of reach.
  Walk w = walkTo(a, target, false);
  *out = w.resolution;
  return w.reached;
}

int32_t GlueAccumulator::canFit(const GlueAccumulator* a, float target) {
  if (target >= a->natural) return 1;
  float level = 0.0f;
  float need = walkSegments(a->shrink, a->natural - target, &level, skipsOddLevels(a->client));
  return need == 0.0f ? 1 : 0;
}

void GlueAccumulator::evaluate(const GlueAccumulator* a, float target, int32_t* fitClass,
                               float* badness) {
  // Class 0 is kept for targets met by stretch or shrink alone, so unbounded glue of priority n
  // reports n + 1. Out of reach, the badness is the missing length when the target is too long,
  // and kTooLong when it is too short.
  Walk w = walkTo(a, target, skipsOddLevels(a->client));
  if (w.reached != target) {
    *fitClass = INT_MAX;
    *badness = target > w.reached ? target - w.reached : kTooLong;
  } else if (w.resolution.unboundedLevel != 0.0f) {
    *fitClass = a->priority == INT_MAX ? INT_MAX : a->priority + 1;
    *badness = w.resolution.unboundedLevel;
  } else {
    *fitClass = 0;
    *badness = std::fabs(w.resolution.level);
  }
}

float GlueAccumulator::lengthAt(const GlueAccumulator* a, const GlueResolution* r,
                                int32_t ignore) {
  if (ignore != 0 || (r->level == 0.0f && r->unboundedLevel == 0.0f)) return a->natural;
  if (r->level < 0.0f) return a->natural - functionAt(a->shrink, -r->level, 0.0f);
  float length = a->natural + functionAt(a->stretch, r->level, 0.0f);
  if (r->priority != INT_MAX) length += functionAt(a->unbounded, r->unboundedLevel, a->weight);
  return length;
}

float GlueResolution::share(const GlueResolution* r, const GlueSpec* spec, float scale,
                            int32_t rigid) {
  if (spec == nullptr) return 0.0f;
  if (rigid != 0) return scale * spec->natural;
  float t = r->level;
  if (t < 0.0f) {
    // With natural 10, minimum 6, shrinkLevel 0 and level -0.5 the share is 10 - 0.5 x 4 = 8.
    // Levels outside the glue's own unit of level give exactly the minimum or the natural length.
    float b = static_cast<float>(spec->shrinkLevel);
    if (-t >= b + 1.0f) return scale * spec->minimum;
    if (-t <= b) return scale * spec->natural;
    return scale * (spec->natural - (-t - b) * (spec->natural - spec->minimum));
  }
  float b = static_cast<float>(spec->stretchLevel);
  float length;
  if (t >= b + 1.0f) {
    length = scale * spec->maximum;
  } else if (t <= b) {
    length = scale * spec->natural;
  } else {
    length = scale * (spec->natural + (t - b) * (spec->maximum - spec->natural));
  }
  // A spec priority of -1 marks glue without an unbounded part, and the weight test prevents a
  // division by zero. The addition equals scale times the unbounded level.
  if (r->priority == spec->priority && spec->priority != -1 && r->weight != 0.0f) {
    length += scale * r->unboundedLength / r->weight;
  }
  return length;
}

void GlueAccumulator::add(GlueAccumulator* a, const GlueAccumulator* b) {
  a->natural += b->natural;
  // A stronger b replaces the unbounded part of a, and that of a weaker b is left out, so two
  // priorities are never mixed in one list.
  if (b->priority < a->priority) {
    a->priority = b->priority;
    a->weight = b->weight;
    a->unbounded = assignGlueSegments(a->client, &a->m_status, a->unbounded, b->unbounded);
  } else if (b->priority == a->priority) {
    mergeUnbounded(a, b, 1.0f);
  }
  mergeRamps(a, &a->shrink, b->shrink, 1.0f, 0.0f);
  mergeRamps(a, &a->stretch, b->stretch, 1.0f, 0.0f);
}

void GlueAccumulator::subtract(GlueAccumulator* a, const GlueAccumulator* b) {
  a->natural -= b->natural;
  // Unbounded glue of a weaker b was left out by add, so there is nothing to take away. What a
  // stronger priority displaced does not come back, and the priority stays even when the weight
  // falls to 0.
  if (b->priority == a->priority) mergeUnbounded(a, b, -1.0f);
  mergeRamps(a, &a->shrink, b->shrink, -1.0f, 0.0f);
  mergeRamps(a, &a->stretch, b->stretch, -1.0f, 0.0f);
}

void GlueAccumulator::setMinimumLength(GlueAccumulator* a, float length) {
  if (length <= a->natural) {
    float d = a->natural;
    for (GlueSegment* s = a->shrink; s != nullptr; s = s->next) {
      // The segment that would pass below length is cut to fit and the later ones go. With natural
      // 10, a segment (1, 4) and length 8, it becomes (0.5, 2). If the shrink ends before length,
      // the lists stay as they are.
      if (d - s->increment < length) {
        releaseList(a->client, s->next);
        s->next = nullptr;
        s->length = s->length * (d - length) / s->increment;
        s->increment = d - length;
        return;
      }
      d -= s->increment;
    }
    return;
  }
  // The natural length now rises to length, so no shrink may remain. Stretch is consumed before
  // unbounded glue, the same order as in walkTo.
  releaseList(a->client, a->shrink);
  a->shrink = nullptr;
  // Consumed segments keep their lengths so that the level axis stays aligned.
  for (GlueSegment** list : {&a->stretch, &a->unbounded}) {
    for (GlueSegment* s = *list; s != nullptr && a->natural < length; s = s->next) {
      if (a->natural + s->increment <= length) {
        a->natural += s->increment;
        s->increment = 0.0f;
      } else {
        float at = (length - a->natural) * s->length / s->increment;
        if (split(a, s, at)) {
          s->increment = 0.0f;
          a->natural = length;
        } else {
          a->natural += s->increment;  // consumed whole
          s->increment = 0.0f;
        }
      }
    }
  }
  if (a->natural < length && a->priority != INT_MAX) {
    if (a->weight <= 0.0f) {
      a->natural = length;
      return;
    }
    // A flat segment covers the levels whose rise the natural length has absorbed, so the
    // unbounded tail starts only after them. With natural 10, length 16 and weight 2 it spans (16
    // - 10) / 2 = 3 levels.
    GlueSegment* tail = newSegment(a->client, (length - a->natural) / a->weight, 0.0f);
    if (tail == nullptr) {
      setError(&a->m_status, kGlueUnboundedFailed);
      return;
    }
    GlueSegment** link = &a->unbounded;
    while (*link != nullptr) link = &(*link)->next;
    *link = tail;
  }
  a->natural = length;
}

GlueSegment* copyGlueSegments(Client* client, int32_t* status, const GlueSegment* list) {
  GlueSegment* head = nullptr;
  GlueSegment** link = &head;
  for (; list != nullptr; list = list->next) {
    GlueSegment* s = newSegment(client, list->length, list->increment);
    if (s == nullptr) {
      // The segments copied so far are kept, so the caller gets a shorter but properly ended list.
      setError(status, kGlueCopyFailed);
      break;
    }
    *link = s;
    link = &s->next;
  }
  return head;
}

GlueSegment* assignGlueSegments(Client* client, int32_t* status, GlueSegment* target,
                                const GlueSegment* source) {
  // Nodes of the target are overwritten in place; a longer source allocates the missing ones and a
  // shorter one releases the surplus. The caller must store the result, since an empty source
  // frees the whole list and gives null.
  GlueSegment* head = target;
  GlueSegment** link = &head;
  for (; source != nullptr; source = source->next) {
    if (*link == nullptr) {
      *link = copyGlueSegments(client, status, source);
      return head;
    }
    (*link)->length = source->length;
    (*link)->increment = source->increment;
    link = &(*link)->next;
  }
  releaseList(client, *link);
  *link = nullptr;
  return head;
}

}  // namespace mtext::cts
