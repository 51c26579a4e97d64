package com.trelvik.pomaxe;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * One table-of-contents entry; _ptr holds the id under which the engine keeps
 * the native item, until released or until the document it came from is
 * closed, re-opened or replaced. A released item, one of a document that went
 * and one whose _ptr was not set by the engine raise POMAXEException 2.
 * Items of a tree built in one call (the library's getFullTOC) own no native
 * item and carry their children instead.
 */
public class NativeTOCItem {
    private long _ptr;
    public final String title;
    public final double position;
    private final List<NativeTOCItem> children = new ArrayList<>();

    public NativeTOCItem(String title, double position) {
        this.title = title;
        this.position = position;
    }

    /** The children attached by a whole-tree build. */
    public List<NativeTOCItem> getChildren() { return Collections.unmodifiableList(children); }

    /** Called by the library while it builds a whole tree. */
    void addChild(NativeTOCItem child) { children.add(child); }

    public native void native_releaseTOCItem();
    public native int native_getTOCItemChildCount();
    public native NativeTOCItem native_getTOCItemChild(int index);
}
