package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/** Calls natives of the engine class by reflection, with zero and null arguments. */
final class Natives {
    private Natives() {}

    /** Every native of NativeKelvaneEngine except those named. */
    static List<Method> engineNatives(String... except) {
        List<Method> natives = new ArrayList<>();
        outer:
        for (Method m : NativeKelvaneEngine.class.getDeclaredMethods()) {
            if (!Modifier.isNative(m.getModifiers())) continue;
            for (String name : except) {
                if (m.getName().equals(name)) continue outer;
            }
            natives.add(m);
        }
        return natives;
    }

    /**
     * Invokes the method with neutral arguments (zero, false, null, a 1 x 1
     * bitmap); rethrows what the native threw.
     */
    static void call(Object target, Method m) {
        Class<?>[] types = m.getParameterTypes();
        Object[] args = new Object[types.length];
        for (int i = 0; i < types.length; i++) {
            Class<?> t = types[i];
            if (t == int.class) args[i] = 0;
            else if (t == double.class) args[i] = 0.0;
            else if (t == boolean.class) args[i] = false;
            // Bitmap renders check their bitmap before the lookups.
            else if (t == android.graphics.Bitmap.class) {
                args[i] = android.graphics.Bitmap.createBitmap(1, 1,
                        android.graphics.Bitmap.Config.ARGB_8888);
            }
        }
        try {
            m.invoke(target, args);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof RuntimeException) throw (RuntimeException) cause;
            if (cause instanceof Error) throw (Error) cause;
            throw new RuntimeException(cause);
        } catch (IllegalAccessException e) {
            throw new RuntimeException(e);
        }
    }

    /** Each native raises exactly POMAXEException(code, message). */
    static void expectAll(Object target, List<Method> natives, int code, String message) {
        for (Method m : natives) {
            Check.raises(code, message, () -> call(target, m), m.getName() + m.toString());
        }
    }

    /** The JNI signature of a method. */
    static String signature(Method m) {
        StringBuilder s = new StringBuilder("(");
        for (Class<?> t : m.getParameterTypes()) s.append(descriptor(t));
        return s.append(')').append(descriptor(m.getReturnType())).toString();
    }

    private static String descriptor(Class<?> t) {
        if (t == void.class) return "V";
        if (t == int.class) return "I";
        if (t == double.class) return "D";
        if (t == boolean.class) return "Z";
        if (t == long.class) return "J";
        if (t.isArray()) return "[" + descriptor(t.getComponentType());
        return "L" + t.getName().replace('.', '/') + ";";
    }
}
