list(APPEND RUMIKA_SOURCES
  html/exportdialog.cpp html/exportdialog.h
  html/htmlexport.cpp html/htmlexport.h
  html/htmlpage.cpp html/htmlpage.h
  html/jpegbands.cpp html/jpegbands.h
)
