package com.trelvik.pomaxe.test;

import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Loading fails when the Java side lacks a class of the binding: the library
 * is loaded for classes of the jar (args[0]) without one (args[1]); then, as
 * a control, for all of them.
 */
public final class MissingClassTest {
    public static void main(String[] args) throws Exception {
        Path jar = Paths.get(args[0]);
        Path partial = IsolatedLoad.newFolder();
        IsolatedLoad.addClasses(partial, jar, args[1].replace('.', '/'));
        Throwable failure = IsolatedLoad.loadFrom(partial);
        Check.isTrue(failure instanceof LinkageError,
                "loading without " + args[1] + " fails: " + failure);

        Path complete = IsolatedLoad.newFolder();
        IsolatedLoad.addClasses(complete, jar, "");
        Check.equal(null, IsolatedLoad.loadFrom(complete), "loading with every class");
        Check.done("MissingClassTest");
    }
}
