package com.trelvik.pomaxe.test;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.stream.Stream;

/**
 * Scratch files and folders of one test program, all in one temporary folder that is removed with
 * everything in it when the program exits, so that test runs leave nothing behind.
 */
final class Scratch {
    private static Path root;

    private Scratch() {}

    /** A new empty folder whose name begins with `prefix`. */
    static Path folder(String prefix) throws IOException {
        return Files.createTempDirectory(root(), prefix);
    }

    /** A new empty file named `prefix`, some digits, then `suffix`. */
    static File file(String prefix, String suffix) throws IOException {
        return Files.createTempFile(root(), prefix, suffix).toFile();
    }

    private static synchronized Path root() throws IOException {
        if (root == null) {
            root = Files.createTempDirectory("pomaxe-tests");
            final Path made = root;
            Runtime.getRuntime().addShutdownHook(new Thread(() -> removeTree(made)));
        }
        return root;
    }

    private static void removeTree(Path top) {
        try (Stream<Path> paths = Files.walk(top)) {
            paths.sorted(Comparator.reverseOrder()).forEach(path -> path.toFile().delete());
        } catch (IOException e) {
            // Nothing more can be done at exit; the system's temporary folder keeps it.
        }
    }
}
