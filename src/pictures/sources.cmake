list(APPEND RUMIKA_SOURCES
  pictures/fit.cpp pictures/fit.h
  pictures/picturefile.cpp pictures/picturefile.h
  pictures/slotframe.cpp pictures/slotframe.h
  pictures/slotgeometry.cpp pictures/slotgeometry.h
)
list(APPEND RUMIKA_SOURCES
  pictures/fullscreenview.cpp pictures/fullscreenview.h
  pictures/slotactions.cpp pictures/slotactions.h
  pictures/slotpictureloader.cpp pictures/slotpictureloader.h
)
