// The library's load and unload entries: keep the VM, resolve the Java
// classes and register the natives by table.

#include <jni.h>

#include "binding/engine.h"
#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "binding/native_guard.h"
#include "binding/native_table.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  tarn::setJavaVM(vm);
  JNIEnv* env = tarn::currentEnv();
  if (!env) return -1;
  return tarn::guardNative(env, jint{-1}, [env]() -> jint {
    if (!tarn::loadJavaClasses(env)) return -1;
    jint result = tarn::registerNativeTables(env);
    if (result != 0) {
      tarn::logMessage(tarn::kLogError, "---- RegisterNatives returns error : %d\n",
                       static_cast<int>(result));
      // RegisterNatives left a NoSuchMethodError pending: ours replaces it.
      env->ExceptionClear();
      tarn::raiseNamedException(env, "java/lang/RuntimeException",
                                "Can't register native methods.");
      return -1;
    }
    return JNI_VERSION_1_2;
  });
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
  JNIEnv* env = tarn::currentEnv();
  if (!env) return;
  tarn::destroyCurrentEngine(env);
  tarn::releaseJavaClasses(env);
}
