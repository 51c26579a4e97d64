package com.trelvik.pomaxe.test;

import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * Loads the engine library for a class loader of its own, which sees only a
 * folder of chosen classes: the binding finds its Java classes through the
 * loader that loaded the library.
 */
final class IsolatedLoad {
    private IsolatedLoad() {}

    /** What loading the library through a loader of the folder threw, or null. */
    static Throwable loadFrom(Path folder) throws Exception {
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

    /** A new folder with the library loader class. */
    static Path newFolder() throws Exception {
        Path folder = Scratch.folder("classes");
        String loaderName = LibraryLoader.class.getName().replace('.', '/') + ".class";
        try (InputStream in = LibraryLoader.class.getClassLoader().getResourceAsStream(loaderName)) {
            copy(in, folder.resolve(loaderName));
        }
        return folder;
    }

    /** Copies the jar's classes into the folder, except the one named `skip` (JNI form). */
    static void addClasses(Path folder, Path jar, String skip) throws Exception {
        String skipFile = skip + ".class";
        try (JarFile file = new JarFile(jar.toFile())) {
            Enumeration<JarEntry> entries = file.entries();
            while (entries.hasMoreElements()) {
                JarEntry entry = entries.nextElement();
                if (entry.isDirectory() || !entry.getName().endsWith(".class")
                        || entry.getName().equals(skipFile)) {
                    continue;
                }
                try (InputStream in = file.getInputStream(entry)) {
                    copy(in, folder.resolve(entry.getName()));
                }
            }
        }
    }

    private static void copy(InputStream in, Path target) throws Exception {
        Files.createDirectories(target.getParent());
        Files.copy(in, target, java.nio.file.StandardCopyOption.REPLACE_EXISTING);
    }
}
