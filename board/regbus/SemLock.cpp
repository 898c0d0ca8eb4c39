// The lock that libregbus asks its host for, on a heap-allocated POSIX
// mutex. These functions are exported from regpoke's dynamic symbol table so
// the loader binds the library's references to them.

#include "regbus.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

namespace
{

const char kInvalidHandle[] = "Error: Invalid Semaphore handler\n";

pthread_mutex_t* asMutex(SemHandle handle)
{
    return static_cast<pthread_mutex_t*>(handle);
}

} // namespace

extern "C" {

SemHandle MakeSem(void)
{
    auto* mutex = static_cast<pthread_mutex_t*>(malloc(sizeof(pthread_mutex_t)));
    if (mutex == nullptr) {
        fputs("Error: Not enough memory!!\n", stderr);
        return nullptr;
    }
    if (pthread_mutex_init(mutex, nullptr) != 0) {
        fputs("Error: Sem_Creat init faill!!\n", stderr);
        free(mutex);
        return nullptr;
    }
    return mutex;
}

int SemWait(SemHandle handle)
{
    if (handle == nullptr) {
        fputs(kInvalidHandle, stderr);
        return -1;
    }
    pthread_mutex_lock(asMutex(handle));
    return 0;
}

int SemRelease(SemHandle handle)
{
    if (handle == nullptr) {
        fputs(kInvalidHandle, stderr);
        return -1;
    }
    pthread_mutex_unlock(asMutex(handle));
    return 0;
}

int DestroySem(SemHandle handle)
{
    if (handle == nullptr) {
        fputs(kInvalidHandle, stderr);
        return -1;
    }
    if (pthread_mutex_destroy(asMutex(handle)) != 0)
        fputs("Error: Sem_kill faill!!\n", stderr);
    free(handle);
    return 0;
}

} // extern "C"
