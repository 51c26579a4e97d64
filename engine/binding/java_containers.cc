#include "binding/java_containers.h"

#include "binding/java_classes.h"
#include "binding/jni_bridge.h"

namespace tarn {
namespace {

// One Java member of a kept class and the line logged when it is missing.
struct Member {
  JavaClass owner;
  const char* name;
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
  jmethodID method = cls ? env->GetMethodID(cls, member.name, member.signature) : nullptr;
  if (!method) {
    env->ExceptionClear();
    logMessage(kLogInfo, "%s", member.missing);
  }
  return method;
}

// A call's answer, or `neutral` when the call threw (the exception stays
// pending for the native to return to Java).
template <typename T>
T checked(JNIEnv* env, T answer, T neutral) {
  return env->ExceptionCheck() ? neutral : answer;
}

// Marks a void call's exception as seen; it stays pending for the native to
// return to Java.
void settleCall(JNIEnv* env) { static_cast<void>(env->ExceptionCheck()); }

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
  jmethodID method = find(env, kIntValue);
  return method ? checked(env, env->CallIntMethod(integer, method), 0) : 0;
}

jobject newDouble(JNIEnv* env, jdouble value) { return construct(env, kDoubleNew, value); }

jdouble doubleValue(JNIEnv* env, jobject number) {
  jmethodID method = find(env, kDoubleValue);
  return method ? checked(env, env->CallDoubleMethod(number, method), 0.0) : 0.0;
}

jobject newFloat(JNIEnv* env, jfloat value) {
  // A float passes through "..." as a double.
  return construct(env, kFloatNew, static_cast<jdouble>(value));
}

jfloat floatValue(JNIEnv* env, jobject number) {
  if (!number) {
    logMessage(kLogError, "floatValue - object == NULL");
    return 0.0f;
  }
  jmethodID method = find(env, kFloatValue);
  return method ? checked(env, env->CallFloatMethod(number, method), 0.0f) : 0.0f;
}

void sparseArrayPut(JNIEnv* env, jobject array, jint key, jobject value) {
  if (jmethodID method = find(env, kSparsePut)) {
    env->CallVoidMethod(array, method, key, value);
    settleCall(env);
  }
}

jint sparseArraySize(JNIEnv* env, jobject array) {
  jmethodID method = find(env, kSparseSize);
  return method ? checked(env, env->CallIntMethod(array, method), 0) : 0;
}

jint sparseArrayKeyAt(JNIEnv* env, jobject array, jint index) {
  jmethodID method = find(env, kSparseKeyAt);
  return method ? checked(env, env->CallIntMethod(array, method, index), 0) : 0;
}

jobject sparseArrayValueAt(JNIEnv* env, jobject array, jint index) {
  jmethodID method = find(env, kSparseValueAt);
  return method ? checked(env, env->CallObjectMethod(array, method, index), jobject{}) : nullptr;
}

jobject sparseArrayGet(JNIEnv* env, jobject array, jint key) {
  jmethodID method = find(env, kSparseGet);
  return method ? checked(env, env->CallObjectMethod(array, method, key), jobject{}) : nullptr;
}

jint vectorSize(JNIEnv* env, jobject vector) {
  jmethodID method = find(env, kVectorSize);
  return method ? checked(env, env->CallIntMethod(vector, method), 0) : 0;
}

jobject vectorElementAt(JNIEnv* env, jobject vector, jint index) {
  jmethodID method = find(env, kVectorElementAt);
  return method ? checked(env, env->CallObjectMethod(vector, method, index), jobject{}) : nullptr;
}

void vectorAdd(JNIEnv* env, jobject vector, jobject element) {
  if (jmethodID method = find(env, kVectorAdd)) {
    env->CallVoidMethod(vector, method, element);
    settleCall(env);
  }
}

}  // namespace tarn
