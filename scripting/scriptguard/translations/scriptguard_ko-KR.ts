<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>QMessageWidget</name>
    <message>
        <source>Open on blocked commands</source>
        <translation>명령이 차단되면 열기</translation>
    </message>
    <message>
        <source>Auto-Scroll</source>
        <translation>자동 스크롤</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;Learn More&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;idh_safe_scene_script_execution&quot;&gt;자세히&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>지우기</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Copy All to Clipboard</source>
        <translation>모두 클립보드로 복사</translation>
    </message>
    <message>
        <source>Clear Messages</source>
        <translation>메시지 지우기</translation>
    </message>
</context>
<context>
    <name>QMessageDialog</name>
    <message>
        <source>Security Messages</source>
        <translation>보안 메시지</translation>
    </message>
</context>
<context>
    <name>QSafeScriptExecutionStatusBar</name>
    <message>
        <source>SafeScriptExecution</source>
        <translation>안전한스크립트실행</translation>
    </message>
    <message>
        <source>Opens the Security Preferences dialog.</source>
        <translation>보안 기본 설정 대화상자를 엽니다.</translation>
    </message>
    <message>
        <source>Indicates whether any part of the Safe Scene Script Execution feature is enabled.</source>
        <translation>안전한 장면 스크립트 실행 기능의 일부가 활성화되어 있는지 나타냅니다.</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>활성화됨:</translation>
    </message>
    <message>
        <source>Disabled:</source>
        <translation>비활성화됨:</translation>
    </message>
    <message>
        <source>Indicates the number of security nofications for the current scene.  These include blocked commands and available updates.</source>
        <translation>현재 장면의 보안 알림 수를 나타냅니다. 차단된 명령과 사용 가능한 업데이트가 포함됩니다.</translation>
    </message>
</context>
</TS>
