package com.trelvik.pomaxe.test;

import com.trelvik.pomaxe.NativeKelvaneEngine;
import java.io.File;

/**
 * An application may end its process with a book still open: System.exit
 * without closeEngine, while another of its threads is still working in the
 * engine. The library's exit handlers then run beside the live engine, its
 * package and laid-out chapters, and must neither take down what that thread
 * is using nor touch what the process is already taking down.
 */
public final class ExitTest {
    public static void main(String[] args) throws Exception {
        System.loadLibrary("bookengine");
        System.loadLibrary("bookengine_test_hooks");
        File book = new File(args[0], "epub/rtl.epub");
        NativeKelvaneEngine engine = new NativeKelvaneEngine();
        engine.native_initEngine("ExitTest", "1.0");
        engine.native_loadDocument("file://" + book.getAbsoluteFile().toURI().getRawPath());
        engine.native_setupLayout(300, 400, 300, 400, 96, "", 12, -1, 0, 0, 0, 0, false);
        int pages = engine.native_getPageCount();
        Check.isTrue(pages >= 1, "pages laid out");
        Check.isTrue(engine.native_renderPage(pages - 1, 0).pixels.length == 300 * 400, "last page painted");
        Thread reader = new Thread(Hooks::stayInEngine);
        reader.setDaemon(true);
        reader.start();
        Thread.sleep(300);
        Check.done("ExitTest");
        System.exit(0);
    }
}
