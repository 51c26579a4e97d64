package com.trelvik.pomaxe;

/** An annotation of a PDF document; _ptr holds the native annotation. */
public class Annot {
    private long _ptr;

    public Annot() {}
}
