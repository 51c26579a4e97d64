package com.trelvik.pomaxe.test;

import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Loading fails when the Java side lacks a class of the binding: the library
 * is loaded from a class loader that sees the classes of the jar (args[0])
 * minus one (args[1]); then, as a control, from one that sees them all.
 */
public final class MissingClassTest {
    public static void main(String[] args) throws Exception {
        Path jar = Paths.get(args[0]);
        String missing = args[1].replace('.', '/') + ".class";

        Throwable failure = loadFrom(copyClasses(jar, missing));
        Check.isTrue(failure instanceof UnsatisfiedLinkError || failure instanceof LinkageError,
                "loading without " + args[1] + " fails: " + failure);

        Check.equal(null, loadFrom(copyClasses(jar, "")), "loading with every class");
        Check.done("MissingClassTest");
    }

    /** What loading the library through a loader of the folder threw, or null. */
    private static Throwable loadFrom(Path folder) throws Exception {
        URLClassLoader loader = new URLClassLoader(new URL[] {folder.toUri().toURL()},
                ClassLoader.getPlatformClassLoader());
        Class<?> cls = Class.forName(LibraryLoader.class.getName(), true, loader);
        try {
            cls.getMethod("load").invoke(null);
            return null;
        } catch (InvocationTargetException e) {
            return e.getCause();
        }
    }

    /** A new folder with the jar's classes (but `skip`) and the loader class. */
    private static Path copyClasses(Path jar, String skip) throws Exception {
        Path folder = Files.createTempDirectory("pomaxe-classes");
        folder.toFile().deleteOnExit();
        try (JarFile file = new JarFile(jar.toFile())) {
            Enumeration<JarEntry> entries = file.entries();
            while (entries.hasMoreElements()) {
                JarEntry entry = entries.nextElement();
                if (entry.isDirectory() || !entry.getName().endsWith(".class")
                        || entry.getName().equals(skip)) {
                    continue;
                }
                Path target = folder.resolve(entry.getName());
                Files.createDirectories(target.getParent());
                try (InputStream in = file.getInputStream(entry)) {
                    Files.copy(in, target);
                }
            }
        }
        String loaderName = LibraryLoader.class.getName().replace('.', '/') + ".class";
        Path target = folder.resolve(loaderName);
        Files.createDirectories(target.getParent());
        try (InputStream in = LibraryLoader.class.getClassLoader().getResourceAsStream(loaderName)) {
            Files.copy(in, target);
        }
        return folder;
    }
}
