package com.trelvik.pomaxe.test;

/** Loads the engine library for the class loader that defined this class. */
public final class LibraryLoader {
    private LibraryLoader() {}

    public static void load() { System.loadLibrary("bookengine"); }
}
