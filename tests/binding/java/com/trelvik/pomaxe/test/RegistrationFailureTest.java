package com.trelvik.pomaxe.test;

import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * A Java engine class that lacks a native of the table (args[1], a jar with
 * such a NativeKelvaneEngine that overrides the one of args[0]) makes the
 * registration fail: loading throws "Can't register native methods.".
 */
public final class RegistrationFailureTest {
    public static void main(String[] args) throws Exception {
        Path folder = IsolatedLoad.newFolder();
        IsolatedLoad.addClasses(folder, Paths.get(args[0]), "");
        IsolatedLoad.addClasses(folder, Paths.get(args[1]), "");
        Throwable failure = IsolatedLoad.loadFrom(folder);
        Check.isTrue(failure instanceof RuntimeException, "RuntimeException: " + failure);
        Check.equal("Can't register native methods.", failure.getMessage(), "message");
        Check.done("RegistrationFailureTest");
    }
}
