# `git archive` puts the commit's time (seconds since 1970) in place of the
# placeholder below, as .gitattributes asks, so that a download without .git
# is dated by its commit. In a git checkout it stays as it is.
set(W1_101166_ARCHIVE_COMMIT_TIME "$Format:%ct$")
