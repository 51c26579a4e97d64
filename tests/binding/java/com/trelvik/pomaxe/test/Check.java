package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.POMAXEException;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

/** Minimal assertions for the JVM test programs: a failure ends the program with status 1. */
final class Check {
    private static int passed;
    /** The checks left out for want of an oracle tool, each with the tool. */
    private static final List<String> skipped = new ArrayList<>();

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

    /** Whether the program `name` is on the PATH. */
    static boolean tool(String name) {
        for (String folder : System.getenv().getOrDefault("PATH", "").split(File.pathSeparator)) {
            if (new File(folder, name).canExecute()) return true;
        }
        return false;
    }

    /** Whether the command runs and exits with 0 (an oracle that is a library: python3 -c "import PIL"). */
    static boolean runs(String... command) {
        try {
            Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
            process.getInputStream().readAllBytes();
            return process.waitFor() == 0;
        } catch (IOException | InterruptedException e) {
            return false;
        }
    }

    /**
     * Notes a check left out because its oracle is missing: the program runs
     * its other checks and then ends as skipped, which ctest and the test
     * command count as a skip, never as a pass.
     */
    static void skip(String what) {
        System.out.println("not checked: " + what);
        skipped.add(what);
    }

    /** Prints the closing line and ends the program; then a line naming what was skipped, if anything was. */
    static void done(String program) {
        System.out.println(program + ": " + passed + " passed, 0 failed");
        if (!skipped.isEmpty()) System.out.println(program + ": skipped: " + String.join("; ", skipped));
        System.exit(0);
    }
}
