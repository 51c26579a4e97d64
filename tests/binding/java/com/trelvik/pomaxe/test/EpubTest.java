package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import com.trelvik.pomaxe.NativeTOCItem;
import java.io.File;

/**
 * An EPUB file opened through loadDocument by its file name: the package's
 * title, metadata and NCX table of contents reach Java. (Its chapters are
 * reflow documents, which open once that kind is registered.)
 */
public final class EpubTest {
    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        File book = new File(args[0], "epub/minimal.epub");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("EpubTest", "1.0");
        engine.native_loadDocument("file://" + book.getAbsoluteFile().toURI().getRawPath());

        Check.equal("The Lantern & the Ledger", engine.native_getTitle(), "title");
        Check.equal("Ada Quill", engine.native_getMetadata("DC.creator", 0), "creator");
        Check.equal("en", engine.native_getMetadata("DC.language", 0), "language");

        NativeTOCItem root = engine.native_getTOCRoot();
        Check.isTrue(root != null, "table of contents");
        Check.equal(3, root.native_getTOCItemChildCount(), "navPoints at the top");
        NativeTOCItem one = root.native_getTOCItemChild(0);
        Check.equal("One", one.title, "first navLabel");
        Check.equal(1, one.native_getTOCItemChildCount(), "nested navPoint");
        Check.equal("One, part two", one.native_getTOCItemChild(0).title, "nested navLabel");
        Check.equal("Three", root.native_getTOCItemChild(2).title, "last navLabel");
        one.native_releaseTOCItem();
        root.native_releaseTOCItem();

        engine.native_closeEngine();
        Check.done("EpubTest");
    }
}
