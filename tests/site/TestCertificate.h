#pragma once
// A throw-away certificate for 127.0.0.1 and its key, trusted by nobody: a
// TLS server in a test (MiniHttpServer) uses them, and a test trusts the
// certificate only where it says so.
namespace {

const char TestKey[] = "-----BEGIN PRIVATE KEY-----\n"
                       "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgFk2xFoWMr186BQq7\n"
                       "N1GIhtXpN2Kah68QBLMMaglB352hRANCAASlGkLR20c4nP71qrs86Bgoh/I61E84\n"
                       "wncgVLMSnsBLsw/E80yZYUyDlp84zdRsNHW485du0njTcKbStJ9uPQaS\n"
                       "-----END PRIVATE KEY-----\n";
const char TestCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                               "MIIBTjCB9qADAgECAhRlB8+5rtYEQ/dZA4lJuB1TAypZVjAKBggqhkjOPQQDAjAU\n"
                               "MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjE5OTAxMDEw\n"
                               "MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49\n"
                               "AwEHA0IABKUaQtHbRzic/vWquzzoGCiH8jrUTzjCdyBUsxKewEuzD8TzTJlhTIOW\n"
                               "nzjN1Gw0dbjzl27SeNNwptK0n249BpKjJDAiMA8GA1UdEQQIMAaHBH8AAAEwDwYD\n"
                               "VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiBh6QCh3dSPY44kkAbtXeiJ\n"
                               "DJU6eMk9Bp2VXoJZ02wCdQIgJFaPrIvsNi4jOT3PsO9IqCmT9dnbDwGGZR37HcrG\n"
                               "E0A=\n"
                               "-----END CERTIFICATE-----\n";

} // namespace
