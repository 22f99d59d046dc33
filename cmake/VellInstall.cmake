# What `cmake --install` puts where: the folders follow GNUInstallDirs, and
# every program and tool a user runs is installed through
# vell_install_command, which also notes it for the manual pages and the
# shell completions that packaging/ makes from its --help.
include(GNUInstallDirs)

# vell_install_command(TARGET program|tool "SUMMARY")
#   program: one of the show's programs, whose settings are environment
#   variables (its manual page lists them); tool: a command-line tool.
#   SUMMARY is the manual page's one-line description, in lower case.
function(vell_install_command target kind summary)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY VELL_INSTALLED_COMMANDS ${target})
  set_property(GLOBAL PROPERTY VELL_COMMAND_KIND_${target} ${kind})
  set_property(GLOBAL PROPERTY VELL_COMMAND_SUMMARY_${target} "${summary}")
endfunction()
