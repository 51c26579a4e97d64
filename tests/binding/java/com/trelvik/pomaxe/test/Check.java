package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.POMAXEException;
import java.util.Objects;

/** Minimal assertions for the JVM test programs: a failure ends the program with status 1. */
final class Check {
    private static int passed;

    private Check() {}

    static void equal(Object expected, Object actual, String what) {
        if (!Objects.equals(expected, actual)) {
            fail(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
        passed++;
    }

    static void isTrue(boolean condition, String what) {
        if (!condition) fail(what);
        passed++;
    }

    /** Runs the action and expects exactly a POMAXEException with the code and message. */
    static void raises(int code, String message, Runnable action, String what) {
        try {
            action.run();
        } catch (POMAXEException e) {
            equal(code, e.getCode(), what + " (code)");
            if (message != null) equal(message, e.getMessage(), what + " (message)");
            return;
        }
        fail(what + ": no POMAXEException");
    }

    /** Runs the action and expects the exception type. */
    static void throwsType(Class<? extends Throwable> type, Runnable action, String what) {
        try {
            action.run();
        } catch (Throwable t) {
            if (type.isInstance(t)) {
                passed++;
                return;
            }
            fail(what + ": threw " + t);
        }
        fail(what + ": threw nothing");
    }

    static void fail(String message) {
        System.out.println("FAILED: " + message);
        System.exit(1);
    }

    /** Prints the closing line and ends the program. */
    static void done(String program) {
        System.out.println(program + ": " + passed + " passed, 0 failed");
        System.exit(0);
    }
}
