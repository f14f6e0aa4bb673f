# Copies SRC to DST when they differ and leaves DST readable and writable by its
# owner only: the installation's settings files hold access codes.
# cmake -DSRC=... -DDST=... -P copy_owner_only.cmake
file(COPY_FILE "${SRC}" "${DST}" ONLY_IF_DIFFERENT)
file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE)
