/*
 * Creates and reads boxed numbers, SparseArray and Vector objects by calling their Java methods.
 * Each operation pairs a constant member description with one of three helpers, which resolve the
 * identifier through find() and then make the call. The classes come from the table filled by
 * loadJavaClasses(), so before that load the operations only log and answer their neutral value. A
 * neutral answer is therefore ambiguous: a caller that must tell a real 0 or null from a call that
 * threw has to check for a pending exception.
 */
#include "binding/java_containers.h"

#include "binding/java_classes.h"
#include "binding/jni_bridge.h"

namespace tarn {
namespace {

// One Java member of a kept class and the line logged when it is missing.
struct Member {
  // Selects the class for the lookup and, for constructors, also the class that construct()
  // instantiates.
  JavaClass owner;
  const char* name;
  // JNI descriptor of parameters and result: "(ILjava/lang/Object;)V" takes an int and an object
  // and returns nothing. The arguments given to the helpers must match it in number and type, as
  // the compiler can't check them.
  const char* signature;
  const char* missing;
};

constexpr Member kSparseArrayNew{JavaClass::kSparseArray, "<init>", "()V",
                                 "createSparseArray - no constructor\n"};
constexpr Member kVectorNew{JavaClass::kVector, "<init>", "()V", "createVector - no constructor\n"};
constexpr Member kIntegerNew{JavaClass::kInteger, "<init>", "(I)V",
                             "createIntObject - no constructor\n"};
constexpr Member kIntValue{JavaClass::kInteger, "intValue", "()I",
                           "getInteger - no intValue method\n"};
constexpr Member kDoubleNew{JavaClass::kDouble, "<init>", "(D)V",
                            "createDoubleObject - no constructor\n"};
constexpr Member kDoubleValue{JavaClass::kDouble, "doubleValue", "()D",
                              "getDouble - no doubleValue method\n"};
constexpr Member kFloatNew{JavaClass::kFloat, "<init>", "(F)V",
                           "createFloatObject - no constructor\n"};
constexpr Member kFloatValue{JavaClass::kFloat, "floatValue", "()F",
                             "getFloat - no floatValue method\n"};
constexpr Member kSparsePut{JavaClass::kSparseArray, "put", "(ILjava/lang/Object;)V",
                            "addObjectInSparseArray - no put method\n"};
constexpr Member kSparseSize{JavaClass::kSparseArray, "size", "()I",
                             "addObjectInSparseArray - no size method\n"};
constexpr Member kSparseKeyAt{JavaClass::kSparseArray, "keyAt", "(I)I",
                              "addObjectInSparseArray - no keyAt method\n"};
constexpr Member kSparseValueAt{JavaClass::kSparseArray, "valueAt", "(I)Ljava/lang/Object;",
                                "addObjectInSparseArray - no valueAt method\n"};
constexpr Member kSparseGet{JavaClass::kSparseArray, "get", "(I)Ljava/lang/Object;",
                            "addObjectInSparseArray - no get method\n"};
constexpr Member kVectorSize{JavaClass::kVector, "size", "()I", "Vector_size - no length method\n"};
constexpr Member kVectorElementAt{JavaClass::kVector, "elementAt", "(I)Ljava/lang/Object;",
                                  "Vector_elementAt - no elementAt method\n"};
constexpr Member kVectorAdd{JavaClass::kVector, "addElement", "(Ljava/lang/Object;)V",
                            "addObjectInVector - no addElement method\n"};

// The member's identifier, or null after logging its line.
jmethodID find(JNIEnv* env, const Member& member) {
  jclass cls = javaClass(member.owner);
  // A class that isn't held skips the lookup, since GetMethodID needs a valid class, and ends in
  // the same logged null as a missing method.
  jmethodID method = cls ? env->GetMethodID(cls, member.name, member.signature) : nullptr;
  if (!method) {
    // GetMethodID reports a missing method by a pending exception; it is cleared so that the
    // caller can go on making JNI calls.
    env->ExceptionClear();
    logMessage(kLogInfo, "%s", member.missing);
  }
  return method;
}

// Calls `member` on `target` through `call` (one of JNIEnv's Call...Method
// functions): its answer, or `neutral` when the member is missing or the call
// threw (the exception stays pending for the native to return to Java).
template <typename T, typename... Args>
T invoke(JNIEnv* env, const Member& member, T (JNIEnv::*call)(jobject, jmethodID, ...), T neutral,
         jobject target, Args... args) {
  jmethodID method = find(env, member);
  if (!method) return neutral;
  T answer = (env->*call)(target, method, args...);
  // The value returned by a call that threw has no meaning. For example, vectorElementAt() with
  // index 5 on a Vector of 3 elements answers null and leaves the index exception pending.
  return env->ExceptionCheck() ? neutral : answer;
}

// The same for a method that returns nothing; the exception of a call that
// threw is marked as seen and stays pending.
template <typename... Args>
void invokeVoid(JNIEnv* env, const Member& member, jobject target, Args... args) {
  if (jmethodID method = find(env, member)) {
    env->CallVoidMethod(target, method, args...);
    static_cast<void>(env->ExceptionCheck());
  }
}

// Null has two causes here: a missing constructor, with nothing pending, or a failed NewObject,
// whose exception stays pending.
template <typename... Args>
jobject construct(JNIEnv* env, const Member& member, Args... args) {
  jmethodID constructor = find(env, member);
  return constructor ? env->NewObject(javaClass(member.owner), constructor, args...) : nullptr;
}

}  // namespace

jobject newSparseArray(JNIEnv* env) { return construct(env, kSparseArrayNew); }

jobject newVector(JNIEnv* env) { return construct(env, kVectorNew); }

jobject newInteger(JNIEnv* env, jint value) { return construct(env, kIntegerNew, value); }

jint integerValue(JNIEnv* env, jobject integer) {
  // The object is not checked for null, so the caller must pass a real Integer; the method
  // identifier belongs to that class.
  return invoke(env, kIntValue, &JNIEnv::CallIntMethod, jint{0}, integer);
}

jobject newDouble(JNIEnv* env, jdouble value) { return construct(env, kDoubleNew, value); }

jdouble doubleValue(JNIEnv* env, jobject number) {
  return invoke(env, kDoubleValue, &JNIEnv::CallDoubleMethod, jdouble{0.0}, number);
}

jobject newFloat(JNIEnv* env, jfloat value) {
  // A float passes through "..." as a double.
  return construct(env, kFloatNew, static_cast<jdouble>(value));
}

jfloat floatValue(JNIEnv* env, jobject number) {
  // Tested before the lookup, because an instance method can't be called on a null reference.
  if (!number) {
    logMessage(kLogError, "floatValue - object == NULL");
    return 0.0f;
  }
  return invoke(env, kFloatValue, &JNIEnv::CallFloatMethod, jfloat{0.0f}, number);
}

void sparseArrayPut(JNIEnv* env, jobject array, jint key, jobject value) {
  // SparseArray replaces the value when the key is already present, so putting key 7 twice leaves
  // one entry.
  invokeVoid(env, kSparsePut, array, key, value);
}

jint sparseArraySize(JNIEnv* env, jobject array) {
  return invoke(env, kSparseSize, &JNIEnv::CallIntMethod, jint{0}, array);
}

jint sparseArrayKeyAt(JNIEnv* env, jobject array, jint index) {
  // `index` is a position from 0 to size - 1, not a key. Keys are kept in ascending order: with
  // keys 3 and 7, index 1 answers 7.
  return invoke(env, kSparseKeyAt, &JNIEnv::CallIntMethod, jint{0}, array, index);
}

jobject sparseArrayValueAt(JNIEnv* env, jobject array, jint index) {
  // Uses the same positions as sparseArrayKeyAt(), so one index names a matching key and value.
  // The answer is a new local reference, which a long loop should delete after use.
  return invoke(env, kSparseValueAt, &JNIEnv::CallObjectMethod, jobject{}, array, index);
}

jobject sparseArrayGet(JNIEnv* env, jobject array, jint key) {
  // Takes a key, not a position. Null also stands for an absent key.
  return invoke(env, kSparseGet, &JNIEnv::CallObjectMethod, jobject{}, array, key);
}

jint vectorSize(JNIEnv* env, jobject vector) {
  return invoke(env, kVectorSize, &JNIEnv::CallIntMethod, jint{0}, vector);
}

jobject vectorElementAt(JNIEnv* env, jobject vector, jint index) {
  return invoke(env, kVectorElementAt, &JNIEnv::CallObjectMethod, jobject{}, vector, index);
}

void vectorAdd(JNIEnv* env, jobject vector, jobject element) {
  // Appends at the end: a Vector of 2 elements gets the new one at index 2.
  invokeVoid(env, kVectorAdd, vector, element);
}

}  // namespace tarn
