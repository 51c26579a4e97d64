package com.trelvik.pomaxe;

/** One table-of-contents entry; _ptr holds the native item until released. */
public class NativeTOCItem {
    private long _ptr;
    public final String title;
    public final double position;

    public NativeTOCItem(String title, double position) {
        this.title = title;
        this.position = position;
    }

    public native void native_releaseTOCItem();
    public native int native_getTOCItemChildCount();
    public native NativeTOCItem native_getTOCItemChild(int index);
}
