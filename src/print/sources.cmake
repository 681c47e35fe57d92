list(APPEND RUMIKA_SOURCES
  print/copies.cpp print/copies.h
  print/installedprinters.cpp print/installedprinters.h
  print/printcanvas.h
  print/printdialog.cpp print/printdialog.h
  print/printercanvas.cpp print/printercanvas.h
  print/printjob.cpp print/printjob.h
  print/printoptions.h
  print/recordingcanvas.cpp print/recordingcanvas.h
)
