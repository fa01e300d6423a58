# The rich text control: its RTF reader and writer, with the code page they
# decode, and the control itself (its loads and saves), offscreen.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport)
set(richtext ${repo}/richtext)
brevant_add_fuzzer(fuzz_rtf ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rtf.cpp
  ${richtext}/RxRtf.cpp ${richtext}/RxRtfWrite.cpp ${richtext}/RxUrlDetect.cpp
  ${richtext}/RxQtFormat.cpp ${richtext}/RxTextAttributes.cpp ${richtext}/RichEditStrings.cpp
  ${richtext}/RxRichEd.cpp ${richtext}/RxRichEdAppend.cpp
  ${richtext}/RxRichEdEvents.cpp ${richtext}/RxRichEdObjects.cpp ${richtext}/RxRichEdStream.cpp
  ${richtext}/RxRichEdText.cpp ${richtext}/RxObjects.cpp
  ${repo}/platform/Cp874.cpp ${repo}/platform/AtomicFile.cpp ${repo}/platform/MessageBox.cpp
  ${repo}/platform/HiddenWindow.cpp
  ${repo}/toolkit/Graphics.cpp ${repo}/toolkit/StandardIcons.cpp)
target_link_libraries(fuzz_rtf PRIVATE Qt6::Widgets Qt6::PrintSupport)

# The rich text control's link detector, on short and very long lines.
brevant_add_fuzzer(fuzz_urldetect ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_urldetect.cpp
  ${repo}/richtext/RxUrlDetect.cpp)
target_link_libraries(fuzz_urldetect PRIVATE Qt6::Core)
